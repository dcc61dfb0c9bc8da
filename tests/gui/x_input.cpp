#include "gui/x_input.h"

#include "json/reader.h"
#include "json/writer.h"
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

namespace tsl::gui {

namespace {

// A connection of our own: the fake input does not depend on GDK's event queue.
Display *x_display() {
  static Display *d = XOpenDisplay(nullptr);
  return d;
}

// The X server has taken everything sent so far; then GTK reads its events and hands them on.
void deliver() {
  XSync(x_display(), False);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// The core keyboard map as the server has it now (Xlib's own copy is only refreshed by events
// this connection never reads).
struct KeyboardMap {
  int min_code = 0, max_code = 0, per_code = 0;
  std::vector<KeySym> syms;

  static KeyboardMap fetch() {
    KeyboardMap m;
    Display *d = x_display();
    XDisplayKeycodes(d, &m.min_code, &m.max_code);
    KeySym *all =
        XGetKeyboardMapping(d, KeyCode(m.min_code), m.max_code - m.min_code + 1, &m.per_code);
    m.syms.assign(all, all + size_t(m.max_code - m.min_code + 1) * size_t(m.per_code));
    XFree(all);
    return m;
  }
  KeySym at(int code, int level) const {
    return level < per_code ? syms[size_t(code - min_code) * size_t(per_code) + size_t(level)]
                            : NoSymbol;
  }
  // The keycode holding the keysym on the plain (0) or shifted (1) level of the first group.
  std::optional<std::pair<KeyCode, bool>> find(KeySym sym) const {
    for (int level : {0, 1})
      for (int code = min_code; code <= max_code; ++code)
        if (at(code, level) == sym)
          return std::pair{KeyCode(code), level == 1};
    return std::nullopt;
  }
  std::optional<KeyCode> spare() const {
    for (int code = max_code; code > min_code; --code) {
      bool empty = true;
      for (int level = 0; level < per_code; ++level)
        empty = empty && at(code, level) == NoSymbol;
      if (empty)
        return KeyCode(code);
    }
    return std::nullopt;
  }
};

// A spare keycode lent a keysym that the map lacked, for the time of one press.
struct Lent {
  KeyCode code;
  int width;
};

// The keycodes to press for a keysym, Shift first when it sits on the shifted level; a keysym the
// map lacks is put on a spare keycode (on both levels, so Shift does not matter).
std::vector<KeyCode> keys_for(KeySym sym, std::vector<Lent> &lent) {
  auto map = KeyboardMap::fetch();
  auto found = map.find(sym);
  if (!found) {
    auto spare = map.spare();
    if (!spare) {
      ADD_FAILURE() << "no spare keycode for keysym " << XKeysymToString(sym);
      return {};
    }
    std::vector<KeySym> syms(size_t(map.per_code), NoSymbol);
    syms[0] = sym;
    if (syms.size() > 1)
      syms[1] = sym;
    XChangeKeyboardMapping(x_display(), *spare, map.per_code, syms.data(), 1);
    lent.push_back({*spare, map.per_code});
    deliver(); // GTK learns of the new map before the key comes
    return {*spare};
  }
  if (!found->second)
    return {found->first};
  auto shift = map.find(XK_Shift_L);
  if (!shift) {
    ADD_FAILURE() << "the keyboard map has no Shift_L";
    return {};
  }
  return {shift->first, found->first};
}

// GDK reads the map again when it translates the next key, so the keysyms go only once GDK has
// every key event of ours in hand (a round trip on its own connection) and has translated it.
void give_back(const std::vector<Lent> &lent) {
  if (lent.empty())
    return;
  gdk_display_sync(gdk_display_get_default());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  for (const auto &l : lent) {
    std::vector<KeySym> none(size_t(l.width), NoSymbol);
    XChangeKeyboardMapping(x_display(), l.code, l.width, none.data(), 1);
  }
  deliver();
}

void key_event(KeyCode code, bool down) {
  XTestFakeKeyEvent(x_display(), code, down, CurrentTime);
  deliver();
}

// Presses every key in order, each once, and releases them in reverse.
void press_together(const std::vector<KeySym> &syms) {
  std::vector<KeyCode> down;
  std::vector<Lent> lent;
  for (KeySym sym : syms)
    for (KeyCode code : keys_for(sym, lent))
      if (std::find(down.begin(), down.end(), code) == down.end()) {
        key_event(code, true);
        down.push_back(code);
      }
  for (auto it = down.rbegin(); it != down.rend(); ++it)
    key_event(*it, false);
  give_back(lent);
}

std::optional<KeySym> keysym_named(const std::string &name) {
  KeySym sym = XStringToKeysym(name.c_str());
  if (sym == NoSymbol) {
    ADD_FAILURE() << "no keysym named \"" << name << "\"";
    return std::nullopt;
  }
  return sym;
}

// The keysym that types a character: Latin-1 keysyms are the code points themselves, the rest
// of Unicode lives at 0x1000000 plus the code point.
std::optional<KeySym> keysym_of(char32_t c) {
  if (c == U'\n')
    return XK_Return;
  if (c == U'\t')
    return XK_Tab;
  if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff))
    return KeySym(c);
  if (c > 0xff && c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff))
    return KeySym(0x1000000 + c);
  return std::nullopt;
}

// The web view of this process under the pointer, if any.
WebKitWebView *web_view_under_pointer() {
  GdkSeat *seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkWindow *at = gdk_device_get_window_at_position(gdk_seat_get_pointer(seat), nullptr, nullptr);
  for (; at; at = gdk_window_get_parent(at)) {
    gpointer widget = nullptr;
    gdk_window_get_user_data(at, &widget);
    if (widget && WEBKIT_IS_WEB_VIEW(widget))
      return WEBKIT_WEB_VIEW(widget);
  }
  return nullptr;
}

} // namespace

std::optional<PageRect> element_rect(desktop::DesktopWindow &window, const std::string &selector) {
  std::string literal;
  json::append_quoted(literal, selector);
  auto r = run_js(window, "const e = document.querySelector(" + literal +
                              "); if (!e) return null; const r = e.getBoundingClientRect(); "
                              "return [r.x, r.y, r.width, r.height];");
  if (!r)
    return std::nullopt;
  auto parsed = json::parse(*r, json::Mode::Arguments);
  if (!parsed || !parsed->is_array() || parsed->as_array().size() != 4)
    return std::nullopt;
  const auto &a = parsed->as_array();
  return PageRect{a[0].as_double(), a[1].as_double(), a[2].as_double(), a[3].as_double()};
}

RootPoint to_root(desktop::DesktopWindow &window, double page_x, double page_y) {
  auto g = x_geometry(window);
  GtkWidget *view = GTK_WIDGET(window.web_view());
  int view_x = 0, view_y = 0;
  gtk_widget_translate_coordinates(view, GTK_WIDGET(window.gtk_window()), 0, 0, &view_x, &view_y);
  double zoom = webkit_web_view_get_zoom_level(window.web_view());
  int scale = gtk_widget_get_scale_factor(view);
  return {g.x + int(std::floor((view_x + page_x * zoom) * scale)),
          g.y + int(std::floor((view_y + page_y * zoom) * scale))};
}

RootRect to_root(desktop::DesktopWindow &window, const PageRect &rect) {
  auto top_left = to_root(window, rect.x, rect.y);
  auto bottom_right = to_root(window, rect.x + rect.width, rect.y + rect.height);
  return {top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y};
}

void x_move(int x, int y) {
  XTestFakeMotionEvent(x_display(), -1, x, y, CurrentTime);
  deliver();
}

void x_press(int x, int y, unsigned button) {
  x_move(x, y);
  XTestFakeButtonEvent(x_display(), button, True, CurrentTime);
  deliver();
}

void x_release(unsigned button) {
  XTestFakeButtonEvent(x_display(), button, False, CurrentTime);
  deliver();
}

void x_click(int x, int y, unsigned button) {
  x_press(x, y, button);
  x_release(button);
}

// The window manager holds each press back until it has seen it (click to focus); a second press
// sent while the first is still held back is lost on a loaded machine. So the second click follows
// once the first one's release has reached a widget of the program, as it would from a hand, and
// for that while the double-click time is widened, since a loaded machine may take longer than a
// hand.
void x_double_click(int x, int y, unsigned button) {
  int released = 0;
  const guint signal = g_signal_lookup("button-release-event", GTK_TYPE_WIDGET);
  const gulong counting = g_signal_add_emission_hook(
      signal, 0,
      +[](GSignalInvocationHint *, guint, const GValue *, gpointer n) -> gboolean {
        ++*static_cast<int *>(n);
        return TRUE;
      },
      &released, nullptr);
  GtkSettings *settings = gtk_settings_get_default();
  int double_click_time = 0;
  g_object_get(settings, "gtk-double-click-time", &double_click_time, nullptr);
  g_object_set(settings, "gtk-double-click-time", 10000, nullptr);
  for (int click = 1; click <= 2; ++click) {
    x_click(x, y, button);
    if (!poll(
            [&] {
              deliver();
              return released >= click;
            },
            10s))
      ADD_FAILURE() << "click " << click << " of the double click never reached the program";
  }
  g_signal_remove_emission_hook(signal, counting);
  g_object_set(settings, "gtk-double-click-time", double_click_time, nullptr);
}

void x_drag(RootPoint from, RootPoint to, int steps, std::chrono::milliseconds step_interval,
            unsigned button) {
  x_press(from.x, from.y, button);
  // The view that took the press keeps the pointer while the button is down. GDK merges motions
  // still in its queue and WebKit those that wait for the page, so each step waits until the
  // page has counted its motion (only motions with a button down: the one to `from` may still
  // be on its way).
  WebKitWebView *view = web_view_under_pointer();
  bool counting =
      view && run_js(view, "if (!window.__xInputDrag) addEventListener('pointermove', (e) => { "
                           "if (e.buttons) window.__xInputDrag.motions++; }, true); "
                           "window.__xInputDrag = { motions: 0 }; return true;") == "true";
  for (int step = 1; step <= steps; ++step) {
    // Rounded to the nearest pixel, so the last step lands on `to` exactly.
    auto along = [&](int a, int b) {
      return a + int(std::lround(double(b - a) * step / std::max(steps, 1)));
    };
    x_move(along(from.x, to.x), along(from.y, to.y));
    const std::string seen = "return window.__xInputDrag.motions >= " + std::to_string(step) + ";";
    if (counting && !poll([&] { return run_js(view, seen) == "true"; }, 10s)) {
      ADD_FAILURE() << "the page never saw step " << step << " of the drag";
      counting = false;
    }
    settle(step_interval);
  }
  x_release(button);
}

void x_wheel(int x, int y, Wheel direction, int clicks, unsigned modifiers) {
  // Alt first: with Shift already down the Alt key gives Meta on common keyboard maps.
  const std::pair<Modifier, KeySym> keys[] = {
      {Alt, XK_Alt_L}, {Control, XK_Control_L}, {Shift, XK_Shift_L}};
  std::vector<KeyCode> held;
  std::vector<Lent> lent;
  for (auto [modifier, sym] : keys)
    if (modifiers & modifier)
      for (KeyCode code : keys_for(sym, lent)) {
        key_event(code, true);
        held.push_back(code);
      }
  x_move(x, y);
  // WebKit drops wheel events that come before a freshly loaded page has drawn itself.
  WebKitWebView *view = web_view_under_pointer();
  if (view && !run_js(view, "await new Promise((r) => requestAnimationFrame(() => "
                            "requestAnimationFrame(r))); return true;"))
    ADD_FAILURE() << "the page under the pointer drew no frame";
  unsigned button = direction == Wheel::Up ? 4 : 5;
  for (int i = 0; i < clicks; ++i) {
    XTestFakeButtonEvent(x_display(), button, True, CurrentTime);
    XTestFakeButtonEvent(x_display(), button, False, CurrentTime);
    deliver();
  }
  for (auto it = held.rbegin(); it != held.rend(); ++it)
    key_event(*it, false);
  give_back(lent);
}

void x_key(const std::string &keysym_name) { x_chord({keysym_name}); }

void x_chord(const std::vector<std::string> &keysym_names) {
  std::vector<KeySym> syms;
  for (const auto &name : keysym_names) {
    auto sym = keysym_named(name);
    if (!sym)
      return;
    syms.push_back(*sym);
  }
  press_together(syms);
}

void x_type(const std::string &text) {
  if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
    ADD_FAILURE() << "not UTF-8 text: " << text;
    return;
  }
  // Every character is checked before the first key goes down.
  std::vector<KeySym> syms;
  for (const char *p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    char32_t c = g_utf8_get_char(p);
    auto sym = keysym_of(c);
    if (!sym) {
      ADD_FAILURE() << "no key types the character U+" << std::hex << unsigned(c);
      return;
    }
    syms.push_back(*sym);
  }
  for (KeySym sym : syms)
    press_together({sym});
}

} // namespace tsl::gui
