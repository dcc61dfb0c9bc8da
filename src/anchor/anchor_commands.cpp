/*
 * Handlers for the anchor bar's commands: they read their arguments before they act on the window
 * "anchor", and answer with the JSON text null or an error. update_anchor_window alone writes the
 * preferences. The sizes given to update_anchor_size reach the window but not the stored file, so
 * a later resize from the stored preferences undoes them. Colour and animation run as scripts in
 * the bar's page.
 */
#include "anchor/anchor_commands.h"

#include "anchor/anchor_preferences.h"
#include "anchor/anchor_window.h"
#include "main_window/window_lookup.h"
#include "json/writer.h"

#include <cmath>
#include <string>

namespace tsl::anchor {

namespace {

using commands::Context;

const std::string null_answer = "null";

Result<std::string> null_or(Result<void> r) {
  if (!r)
    return std::move(r).take_error();
  return null_answer;
}

// An unreadable preferences file yields the defaults here, which suits callers that only place the
// window and do not write the result back.
records::AnchorPreferences stored_anchor_or_defaults(App &app) {
  auto loaded = storage::load_preferences(app);
  return loaded ? loaded->anchor : records::AnchorPreferences{};
}

// NaN is tested first because both comparisons below are false for it and would let it through.
// Otherwise 1.4 gives 1 and -0.2 gives 0.
double clamp_unit(double p) {
  if (std::isnan(p))
    return 0;
  return p < 0 ? 0 : (p > 1 ? 1 : p);
}

Result<std::string> update_anchor_window(Context &c) {
  auto position = c.args.number("positionPercent");
  if (!position)
    return std::move(position).take_error();
  auto edge = c.args.text("edge");
  if (!edge)
    return std::move(edge).take_error();
  // A file that exists but cannot be read is not replaced by the defaults.
  auto preferences = storage::load_preferences(c.app);
  if (!preferences)
    return std::move(preferences).take_error();
  preferences->anchor.edge = *edge;
  preferences->anchor.positionPercent = clamp_unit(*position);
  // Taken before the write, which moves the preferences away. A failed write returns early, so the
  // window keeps its old place.
  auto geometry = records::parse_anchor_edge(preferences->anchor);
  if (auto written = storage::write_preferences(c.app, std::move(preferences).value()); !written)
    return fail("Failed to save preferences: " + written.error());
  return null_or(apply_anchor_geometry(c.app, geometry, true));
}

// The program's own windows, in the order their focus is asked for.
constexpr std::string_view window_labels[] = {"main", "anchor", "tray-quick-access",
                                              "anchor-quick-access"};

Result<std::string> update_anchor_size(Context &c) {
  auto width = c.args.number("width");
  if (!width)
    return std::move(width).take_error();
  auto height = c.args.number("height");
  if (!height)
    return std::move(height).take_error();
  // Remembers which of the program's windows has the focus, so that it can be given back after the
  // resize. A failed focus query counts as not focused.
  std::string_view focused;
  for (auto label : window_labels) {
    Window *w = main_window::get_webview_window_by_label(c.app, label);
    if (!w)
      continue;
    auto f = w->is_focused();
    if (f && *f) {
      focused = label;
      break;
    }
  }
  // Edge and position come from the stored preferences; only the two extents are replaced, for
  // this call alone.
  auto geometry = records::parse_anchor_edge(stored_anchor_or_defaults(c.app));
  geometry.width = *width;
  geometry.height = *height;
  if (auto applied = apply_anchor_geometry(c.app, geometry, true); !applied)
    return std::move(applied).take_error();
  // The window is looked up again by its label instead of keeping a pointer across the geometry
  // change. A refused focus request is ignored, since the resize is already done.
  if (!focused.empty())
    if (Window *w = main_window::get_webview_window_by_label(c.app, focused))
      (void)w->set_focus();
  return null_answer;
}

// Runs a script in the anchor's page; without the window there is nothing to do.
Result<std::string> eval_in_anchor(Context &c, const std::string &script,
                                   const std::string &failure) {
  Window *anchor = main_window::get_webview_window_by_label(c.app, "anchor");
  if (!anchor)
    return null_answer;
  if (auto r = anchor->eval(script); !r)
    return fail(failure + r.error());
  return null_answer;
}

// An empty colour removes the custom property from the root element's style, so that a value from
// a stylesheet can apply again.
Result<std::string> update_anchor_color(Context &c) {
  auto color = c.args.text("color");
  if (!color)
    return std::move(color).take_error();
  // The colour travels as a JSON string literal, which JavaScript reads unchanged.
  std::string script = "(function(){var c=" + json::quote(*color) +
                       ";var s=document.documentElement.style;"
                       "if(c===''){s.removeProperty('--anchor-color');}"
                       "else{s.setProperty('--anchor-color',c);}})();";
  return eval_in_anchor(c, script, "Failed to update anchor color: ");
}

// Reading offsetWidth between removing and adding the class forces a layout, so an animation tied
// to the class starts again even when the class was already set.
Result<std::string> trigger_anchor_rainbow(Context &c) {
  static const std::string script =
      "(function(){var el=document.querySelector('.anchor-clickable');"
      "console.log('Anchor element found:',!!el);"
      "if(el){el.classList.remove('rainbow-active');void el.offsetWidth;"
      "el.classList.add('rainbow-active');console.log('Rainbow class added');}})();";
  return eval_in_anchor(c, script, "Failed to trigger rainbow animation: ");
}

Result<std::string> stop_anchor_rainbow(Context &c) {
  static const std::string script =
      "(function(){var el=document.querySelector('.anchor-clickable');"
      "if(el){el.classList.remove('rainbow-active');console.log('Rainbow class removed');}})();";
  return eval_in_anchor(c, script, "Failed to stop rainbow animation: ");
}

Result<std::string> toggle_anchor_window(Context &c) {
  auto show = c.args.boolean("show");
  if (!show)
    return std::move(show).take_error();
  Window *anchor = main_window::get_webview_window_by_label(c.app, "anchor");
  // create_anchor_window follows the stored preferences: when they switch the bar off it creates
  // nothing, and the answer is still null.
  if (*show && !anchor)
    return null_or(create_anchor_window(c.app));
  if (*show) {
    if (auto shown = anchor->show(); !shown)
      return std::move(shown).take_error();
    // Shown again, the bar goes where the preferences stored meanwhile put it.
    auto geometry = records::parse_anchor_edge(stored_anchor_or_defaults(c.app));
    return null_or(apply_anchor_geometry(c.app, geometry, true));
  }
  if (anchor)
    return null_or(anchor->hide());
  return null_answer;
}

// The window keeps its present size, but its place and clip are computed from the stored width and
// height.
Result<std::string> reposition_anchor_window(Context &c) {
  auto prefs = stored_anchor_or_defaults(c.app);
  if (!prefs.show)
    return null_answer;
  return null_or(apply_anchor_geometry(c.app, records::parse_anchor_edge(prefs), false));
}

} // namespace

std::vector<commands::Command> anchor_commands() {
  using commands::Run;
  return {
      {"update_anchor_window", Run::Sync, update_anchor_window},
      {"update_anchor_size", Run::Sync, update_anchor_size},
      {"update_anchor_color", Run::Sync, update_anchor_color},
      {"trigger_anchor_rainbow", Run::Sync, trigger_anchor_rainbow},
      {"stop_anchor_rainbow", Run::Sync, stop_anchor_rainbow},
      {"toggle_anchor_window", Run::Sync, toggle_anchor_window},
      {"reposition_anchor_window", Run::Sync, reposition_anchor_window},
  };
}

} // namespace tsl::anchor
