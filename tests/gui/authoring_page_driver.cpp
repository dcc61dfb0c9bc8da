/*
 * Finds page elements with JavaScript expressions and acts on them with real pointer and key
 * input. An element travels between the methods as expression text, not as a handle, so each use
 * looks it up afresh in the page. The pointer actions go through reveal, which scrolls the element
 * into view and gives its place on the screen; input is then sent to that place. Event counters
 * kept on the page's window object tell whether a press or drag arrived, so they are read before
 * the input and compared after it.
 */
#include "gui/authoring_page_driver.h"

#include "gui/authoring_gtk_dialogs.h"
#include "json/reader.h"
#include "json/writer.h"
#include <gtest/gtest.h>

namespace tsl::gui::authoring {

namespace {

// A JSON string also works as a JavaScript string literal, so a selector or label with quotes in
// it can be pasted into an expression without ending it early.
std::string quoted(const std::string &text) { return json::quote(text); }

// Helpers every expression may use: texts compared with their white space folded.
const char *const prelude = R"(
const __t = (s) => (s ?? "").replace(/\s+/g, " ").trim();
const __withText = (sel, text) =>
  [...document.querySelectorAll(sel)].find((e) => __t(e.textContent) === text) ?? null;
const __field = (label, scope) => {
  if (!scope) return null;
  const l = [...scope.querySelectorAll("label")].find((e) => __t(e.textContent) === label);
  if (!l) return null;
  if (l.htmlFor) return document.getElementById(l.htmlFor);
  return l.querySelector("input, select, textarea");
};
const __scroller = (e) => {
  for (let p = e.parentElement; p; p = p.parentElement) {
    const s = getComputedStyle(p);
    if (/(auto|scroll)/.test(s.overflowY) && p.scrollHeight > p.clientHeight + 1) return p;
  }
  return null;
};
)";

// No answer and an answer that does not parse both become nullopt. A JSON null stays a value, so
// callers test is_null() separately.
std::optional<json::Value> parsed(const std::optional<std::string> &text) {
  if (!text)
    return std::nullopt;
  auto v = json::parse(*text, json::Mode::Arguments);
  if (!v)
    return std::nullopt;
  return std::move(v).value();
}

// A missing or non-numeric member reads as 0, which looks like a real coordinate; callers check
// the shape of the answer first.
double number(const json::Value &v, const char *key) {
  const auto *m = v.find(key);
  return m && m->is_number() ? m->as_double() : 0;
}

} // namespace

namespace el {
std::string css(const std::string &selector) {
  return "document.querySelector(" + quoted(selector) + ")";
}
// The whole folded text must be equal: "New  Theme" matches "New Theme", but "New Theme 2" does
// not.
std::string with_text(const std::string &selector, const std::string &text) {
  return "__withText(" + quoted(selector) + ", " + quoted(text) + ")";
}
// The label is quoted but the scope is pasted as it is, since it is itself an expression. A label
// with a "for" attribute is resolved by id over the whole document, even under a narrower scope.
std::string field(const std::string &label, const std::string &scope) {
  return "__field(" + quoted(label) + ", " + scope + ")";
}
// Optional chaining lets a missing anchor or scope fall through to null instead of throwing.
// closest() starts at the anchor itself, and the outer brackets let callers append a member such
// as .value.
std::string inside(const std::string &anchor, const std::string &scope_selector,
                   const std::string &selector) {
  return "((" + anchor + ")?.closest(" + quoted(scope_selector) + ")?.querySelector(" +
         quoted(selector) + ") ?? null)";
}
} // namespace el

// The prelude's names are declared in the same scope as the body, so a body must not declare __t,
// __field and the like again at its top level.
std::optional<std::string> PageDriver::js(const std::string &body) {
  return run_js(m_window, prelude + body);
}

// Boolean() lets a bare element expression serve as an existence test, and "!" before it as a test
// that the element is gone. An empty answer is not equal to "true", so it just leads to another
// try.
bool PageDriver::wait_until(const std::string &condition, std::chrono::milliseconds limit) {
  return poll([&] { return js("return Boolean(" + condition + ");") == "true"; }, limit);
}

// The point is probed with elementFromPoint, so an overlay on top makes this false while a child
// of the element still counts. With no offset, a 100 by 40 box at (10, 20) is probed at (60, 40).
bool PageDriver::hittable(const std::string &element, Offset at) {
  return js("const e = " + element + "; const at = [" + std::to_string(at.x) + ", " +
            std::to_string(at.y) + R"(];
    if (!e) return false;
    const r = e.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) return false;
    const x = r.x + (at[0] < 0 ? r.width / 2 : at[0]), y = r.y + (at[1] < 0 ? r.height / 2 : at[1]);
    if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return false;
    const hit = document.elementFromPoint(x, y);
    return !!hit && (hit === e || e.contains(hit));)") == "true";
}

// Each round measures again and gets null, a wheel hint or a rectangle. Scrolling boxes are
// checked from the innermost outwards; an element taller than the visible part needs just its
// middle inside. For a visible part from 100 to 500 and an element from 600 to 640, the hint is
// down, with the pointer at y 300.
std::optional<RootRect> PageDriver::reveal(const std::string &element, Offset at) {
  // Where the element lies against the first box around it that hides part of it.
  const std::string where = "const e = " + element + R"(;
    if (!e) return null;
    const r = e.getBoundingClientRect();
    for (let s = __scroller(e); s; s = __scroller(s)) {
      const b = s.getBoundingClientRect();
      const top = Math.max(b.top, 0), bottom = Math.min(b.top + s.clientHeight, innerHeight);
      const mid = r.top + r.height / 2;
      const inside = r.height <= bottom - top ? r.top >= top && r.bottom <= bottom
                                              : mid >= top && mid <= bottom;
      if (!inside)
        return { down: r.top > top, x: Math.min(Math.max(r.left + r.width / 2, b.left + 4),
                   b.left + s.clientWidth - 4), y: (top + bottom) / 2 };
    }
    await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
    const again = e.getBoundingClientRect();
    const still = again.x === r.x && again.y === r.y && again.width === r.width &&
                  again.height === r.height;
    return { x: r.x, y: r.y, width: r.width, height: r.height, still };)";
  // Kept outside the poll because the last answer is both the rectangle returned and the detail
  // shown on failure.
  std::optional<json::Value> state;
  const bool shown = poll(
      [&] {
        state = parsed(js(where));
        if (!state || state->is_null())
          return false;
        // Only a wheel hint has "down". The round ends as not shown even after the wheel turns,
        // because the new position has still to be measured.
        if (const auto *down = state->find("down")) {
          auto over = to_root(m_window, number(*state, "x"), number(*state, "y"));
          x_wheel(over.x, over.y, down->as_bool() ? Wheel::Down : Wheel::Up);
          return false;
        }
        // An answer that is neither null nor a hint has "still", which compares two readings taken
        // two animation frames apart. The hit test is needed as well, since an element inside its
        // boxes can still be covered.
        return state->find("still")->as_bool() && hittable(element, at);
      },
      20s);
  if (!shown) {
    ADD_FAILURE() << "never in view and free to click: " << element << " (last seen "
                  << (state ? json::write(*state, json::Writer::Style::Compact) : "nothing") << ")";
    return std::nullopt;
  }
  return to_root(m_window, PageRect{number(*state, "x"), number(*state, "y"),
                                    number(*state, "width"), number(*state, "height")});
}

// The first call installs the listener and gives 0, so it has to come before the press that is to
// be counted. Listening in the capture phase on window counts a press even if an element's handler
// stops it there.
int PageDriver::presses_seen() {
  auto n = js("if (window.__presses === undefined) { window.__presses = 0; "
              "addEventListener('mousedown', () => window.__presses++, true); } "
              "return window.__presses;");
  return n ? std::stoi(*n) : -1;
}

// With 3 presses seen before and 2 expected, this waits for a count of 5 or more.
bool PageDriver::press_reached_page(int before, int presses) {
  // WebKit hands keys to the page apart from pointer events, so a key typed right after a click
  // could overtake it (and land before the caret the press sets).
  if (!poll([&] { return presses_seen() >= before + presses; }, 10s)) {
    ADD_FAILURE() << "the page never saw the press";
    return false;
  }
  return true;
}

// True means that the page saw the mouse button go down, not that the element has reacted; callers
// wait for the effect themselves.
bool PageDriver::click(const std::string &element, unsigned button, Offset at) {
  auto rect = reveal(element, at);
  if (!rect)
    return false;
  auto c = at.x < 0 ? rect->centre() : RootPoint{rect->x + int(at.x), rect->y + int(at.y)};
  const int before = presses_seen();
  x_click(c.x, c.y, button);
  return press_reached_page(before, 1);
}

// Both presses are awaited, since each half of a double click gives its own mousedown.
bool PageDriver::double_click(const std::string &element) {
  auto rect = reveal(element);
  if (!rect)
    return false;
  auto c = rect->centre();
  const int before = presses_seen();
  x_double_click(c.x, c.y);
  return press_reached_page(before, 2);
}

// There is no press to count here, so true means just that the move was sent. Callers wait for
// what the hover shows.
bool PageDriver::hover(const std::string &element) {
  auto rect = reveal(element);
  if (!rect)
    return false;
  auto c = rect->centre();
  x_move(c.x, c.y);
  return true;
}

bool PageDriver::type_into(const std::string &element, const std::string &text) {
  if (!click(element))
    return false;
  // Keys go to whatever has the focus, so Ctrl+A must wait until the field has it.
  if (!wait_until("document.activeElement === " + element)) {
    ADD_FAILURE() << "the click gave no focus to " << element;
    return false;
  }
  // The selection makes the typing replace the old content. An empty text types nothing, so
  // BackSpace has to delete the selection instead.
  x_chord({"Control_L", "a"});
  if (text.empty())
    x_key("BackSpace");
  else
    x_type(text);
  // The comparison is exact, without folding white space, so lost or altered characters count as a
  // failure.
  if (!wait_until("(" + element + ").value === " + quoted(text))) {
    ADD_FAILURE() << "typed " << quoted(text) << " into " << element << ", which holds "
                  << js("return (" + element + ")?.value;").value_or("<no answer>");
    return false;
  }
  return true;
}

// The open list is a GTK tree view outside the page's DOM, so the entry is found in its model and
// clicked on the screen. The page is asked again at the end whether the option was taken.
bool PageDriver::choose_option(const std::string &select, const std::string &label) {
  if (!click(select))
    return false;
  GtkTreeView *list = nullptr;
  GtkTreePath *row = nullptr;
  poll([&] {
    list = open_drop_down_list();
    row = list ? row_with_text(gtk_tree_view_get_model(list), label) : nullptr;
    return row != nullptr;
  });
  if (!row) {
    ADD_FAILURE() << "no open list with the entry \"" << label << "\"";
    return false;
  }
  // The path is needed to find the row's rectangle and is freed right after. The poll stops at the
  // first path found, so there is just one to free.
  const auto at = row_rect(list, row).centre();
  gtk_tree_path_free(row);
  x_click(at.x, at.y);
  return wait_until("(" + select + ").selectedOptions[0] && __t((" + select +
                    ").selectedOptions[0].textContent) === " + quoted(label));
}

bool PageDriver::html_drag(const std::string &from, const std::string &to, double to_x_fraction,
                           double to_y_fraction) {
  // The page counts the drag's events; a drag moves no pointer events through it.
  if (js(R"(if (!window.__htmlDrag) {
      window.__htmlDrag = { start: 0, over: 0, drop: 0, end: 0, x: 0, y: 0 };
      const d = window.__htmlDrag;
      addEventListener("dragstart", () => d.start++, true);
      addEventListener("dragover", (e) => { d.over++; d.x = e.clientX; d.y = e.clientY; }, true);
      addEventListener("drop", () => d.drop++, true);
      addEventListener("dragend", () => d.end++, true);
    }
    return true;)") != "true")
    return false;
  // The counters run on over several drags in one page, so a value means something only against an
  // earlier reading.
  auto counted = [&](const char *what) {
    auto n = js(std::string("return window.__htmlDrag.") + what + ";");
    return n ? std::stoi(*n) : -1;
  };
  auto source = reveal(from);
  if (!source)
    return false;
  const int starts = counted("start"), drops = counted("drop"), ends = counted("end");
  auto at = source->centre();
  // From here on, each early return releases the button first, so that a failed drag does not
  // leave it held for the next action.
  x_press(at.x, at.y);
  // Past the drag threshold in small steps, until the page says the drag has begun.
  for (int step = 1; step <= 10 && counted("start") == starts; ++step) {
    x_move(at.x + 3 * step, at.y);
    settle(30ms);
  }
  if (!poll([&] { return counted("start") > starts; }, 10s)) {
    x_release();
    ADD_FAILURE() << "the page never began a drag of " << from;
    return false;
  }
  // The target is read once the drag is under way: what lies over it may step aside.
  settle(100ms);
  // This measures without scrolling, so the drop point must already be in view.
  auto target = parsed(js("const e = " + to + R"(; if (!e) return null;
    const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width,
    height: r.height };)"));
  if (!target || target->is_null()) {
    x_release();
    ADD_FAILURE() << "no drop target " << to;
    return false;
  }
  // A target at x 200 with width 800 and a fraction of 0.75 gives page x 800.
  const double page_x = number(*target, "x") + number(*target, "width") * to_x_fraction;
  const double page_y = number(*target, "y") + number(*target, "height") * to_y_fraction;
  const auto end = to_root(m_window, page_x, page_y);
  // The threshold loop goes at most 10 steps of 3 px, so the path to the target starts at its
  // furthest point.
  const RootPoint start{at.x + 30, at.y};
  const int steps = 12;
  for (int step = 1; step <= steps; ++step) {
    const int overs = counted("over");
    x_move(start.x + (end.x - start.x) * step / steps, start.y + (end.y - start.y) * step / steps);
    // GTK holds a position back while the page still answers the last one, so a step may be
    // merged into the next; the last one is what counts.
    poll([&] { return counted("over") > overs; }, 500ms);
  }
  const std::string landed = "Math.abs(window.__htmlDrag.x - " + std::to_string(page_x) +
                             ") < 2 && Math.abs(window.__htmlDrag.y - " + std::to_string(page_y) +
                             ") < 2";
  bool there = false;
  // Each try waits up to a second. The pointer steps one pixel aside and back because a move to
  // the place where it already is would give no new motion.
  for (int nudge = 0; nudge < 20 && !there; ++nudge) {
    there = wait_until(landed, 1s);
    if (!there) {
      x_move(end.x + 1, end.y);
      x_move(end.x, end.y);
    }
  }
  if (!there) {
    x_release();
    ADD_FAILURE() << "the drag never reached " << to;
    return false;
  }
  x_release();
  // A cancelled drag also ends with dragend, so the drop has to be counted too.
  if (!poll([&] { return counted("drop") > drops && counted("end") > ends; })) {
    ADD_FAILURE() << "the page saw no drop and drag end on " << to;
    return false;
  }
  return true;
}

} // namespace tsl::gui::authoring
