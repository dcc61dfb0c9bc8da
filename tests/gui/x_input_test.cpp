/*
 * Drives the pointer, wheel and keyboard helpers against a probe page and compares what they sent
 * with the DOM events the page recorded. The fixture starts the program, swaps the main window's
 * page for the probe and installs listeners that push input events into the page's `__seen` array.
 * A test turns an element's rectangle into root coordinates, sends input there, polls until the
 * record holds what it waits for and reads it back as JSON. Events reach the page asynchronously,
 * so reading the record without polling first could miss some.
 */
#include "gui/gui_support.h"
#include "gui/x_input.h"

#include "json/reader.h"
#include "json/writer.h"
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace tsl;
using namespace tsl::gui;

namespace {

// A page of pads and a text field in the main window's own web view, with listeners on the
// document that record what the page saw; nothing else of the program's pages listens there.
const char *probe_page = R"(<!doctype html>
<html><body style="margin:0">
<div id="left" style="position:absolute;left:40px;top:40px;width:300px;height:200px;background:#cdf"></div>
<div id="right" style="position:absolute;left:420px;top:60px;width:150px;height:90px;background:#fdc"></div>
<div id="low" style="position:absolute;left:430px;top:300px;width:71px;height:41px;background:#dfc"></div>
<div id="side" style="position:absolute;left:620px;top:200px;width:120px;height:120px;background:#fcf"></div>
<input id="field" style="position:absolute;left:40px;top:300px;width:300px">
</body></html>)";

// The listeners run in the capture phase, before handlers on the elements themselves. Wheel deltas
// are cut to their sign, so the tests depend on direction and not on scroll distance. `mods` joins
// its letters in a fixed order: Control, Shift and Alt together read "CSA".
const char *install_recorder = R"(
  window.__seen = [];
  const mods = (e) => (e.ctrlKey ? "C" : "") + (e.shiftKey ? "S" : "") + (e.altKey ? "A" : "");
  for (const type of ["pointerdown", "pointermove", "pointerup"])
    document.addEventListener(type, (e) => __seen.push({ type, id: e.target.id, x: e.clientX,
      y: e.clientY, button: e.button, buttons: e.buttons }), true);
  document.addEventListener("wheel", (e) => __seen.push({ type: "wheel", id: e.target.id,
    dx: Math.sign(e.deltaX), dy: Math.sign(e.deltaY), mods: mods(e) }), true);
  for (const type of ["keydown", "keyup"])
    document.addEventListener(type, (e) => __seen.push({ type, key: e.key, mods: mods(e) }), true);
  // The right button would open WebKit's own menu otherwise.
  document.addEventListener("contextmenu", (e) => e.preventDefault(), true);
  return true;)";

class XInput : public ::testing::Test {
protected:
  PrivateHome home;
  std::unique_ptr<desktop::Application> app;
  desktop::DesktopWindow *main = nullptr;

  void SetUp() override {
    // Not a first start, and no anchor bar that could lie over the pads.
    std::filesystem::create_directories(home.data_dir());
    std::ofstream(home.data_dir() / "preferences.json")
        << R"({"firstLaunch": false, "autoStartMonitors": true, "showConsole": false, )"
           R"("checkForUpdatesAutomatically": true, "anchor": {"show": false}})";
    app = start_app();
    main = app->desktop_window("main");
    ASSERT_TRUE(main && wait_for_page(*main));
    ASSERT_EQ(app->desktop_window("anchor"), nullptr);
    const char *uri = "tessaline://localhost/input-probe.html";
    webkit_web_view_load_html(main->web_view(), probe_page, uri);
    // The start page has finished loading already, so the loading flag alone could pass before the
    // new load begins. The address and the field together show that the probe is in place. The
    // recorder must come after this, because a load replaces the document and its listeners.
    ASSERT_TRUE(poll([&] {
      return !webkit_web_view_is_loading(main->web_view()) &&
             std::string(webkit_web_view_get_uri(main->web_view())) == uri &&
             run_js(*main, "return document.getElementById('field') !== null;") == "true";
    }));
    ASSERT_TRUE(run_js(*main, install_recorder));
    ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable && is_active(*main); }));
  }

  RootRect rect_of(const std::string &id) {
    auto r = element_rect(*main, "#" + id);
    EXPECT_TRUE(r) << id;
    return r ? to_root(*main, *r) : RootRect{};
  }

  // The recorded events of some types, as parsed JSON.
  json::Value::Array seen(const std::string &filter = "true") {
    // `filter` is a JavaScript expression over the event `e`. With no answer from the page,
    // parsing the invalid text "x" gives an ordinary parse failure, so both kinds of failure end
    // in the same check below.
    auto text = run_js(*main, "return __seen.filter((e) => " + filter + ");");
    auto parsed = text ? json::parse(*text, json::Mode::Arguments) : json::parse("x");
    EXPECT_TRUE(parsed && parsed->is_array()) << text.value_or("<no answer>");
    return parsed && parsed->is_array() ? parsed->as_array() : json::Value::Array{};
  }
  size_t count(const std::string &filter) {
    auto text = run_js(*main, "return __seen.filter((e) => " + filter + ").length;");
    return text ? std::stoul(*text) : 0;
  }
  void forget() { ASSERT_TRUE(run_js(*main, "__seen.length = 0; return true;")); }
};

std::string text(const json::Value &event, const char *key) {
  const auto *v = event.find(key);
  return v && v->is_string() ? v->as_string() : "<none>";
}
// -1e9 lies far from the values the tests compare with, so a missing number fails the comparison
// and cannot pass for a real 0.
double number(const json::Value &event, const char *key) {
  const auto *v = event.find(key);
  return v && v->is_number() ? v->as_double() : -1e9;
}

TEST_F(XInput, PressAndReleaseLandOnTheElementWithTheirButton) {
  struct Case {
    const char *id;
    unsigned x_button;
    int dom_button, dom_buttons;
    double zoom;
  };
  // DOM numbers differ from X's: `button` is 0 left, 1 middle, 2 right, while `buttons` is a bit
  // set with 1 left, 2 right, 4 middle. X button 2 thus gives button 1 and buttons 4.
  const Case cases[] = {
      {"left", 1, 0, 1, 1.0},
      {"right", 3, 2, 2, 1.0},
      {"low", 2, 1, 4, 1.0},
      // The page zoom scales the page's pixels on the screen.
      {"right", 1, 0, 1, 1.5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.id) + " button " + std::to_string(c.x_button) + " zoom " +
                 std::to_string(c.zoom));
    webkit_web_view_set_zoom_level(main->web_view(), c.zoom);
    const int view_width = gtk_widget_get_allocated_width(GTK_WIDGET(main->web_view()));
    // The zoom may reach the layout later, and rectangles read before that would be stale.
    // innerWidth is a whole number, so the product can miss the view's width a little: a view 1000
    // wide at zoom 1.5 can give 666, and 666 * 1.5 is 999.
    ASSERT_TRUE(poll([&] {
      auto inner = run_js(*main, "return window.innerWidth;");
      return inner && std::abs(std::stod(*inner) * c.zoom - view_width) <= 1;
    }));
    auto page = element_rect(*main, std::string("#") + c.id);
    ASSERT_TRUE(page);
    auto at = rect_of(c.id).centre();
    forget();
    x_press(at.x, at.y, c.x_button);
    ASSERT_TRUE(poll([&] { return count("e.type === 'pointerdown'") == 1; }));
    x_release(c.x_button);
    ASSERT_TRUE(poll([&] { return count("e.type === 'pointerup'") == 1; }));
    auto events = seen("e.type !== 'pointermove'");
    ASSERT_EQ(events.size(), 2u);
    for (const auto &e : events) {
      EXPECT_EQ(text(e, "id"), c.id);
      // The page reports CSS pixels whatever the zoom: the centre of "right" is 420 + 75 = 495 at
      // zoom 1.5 too. The tolerance covers the fractions that whole root coordinates lose, as with
      // "low", 71 wide, whose centre is 465.5.
      EXPECT_NEAR(number(e, "x"), page->x + page->width / 2, 1.0);
      EXPECT_NEAR(number(e, "y"), page->y + page->height / 2, 1.0);
      EXPECT_EQ(number(e, "button"), c.dom_button);
    }
    EXPECT_EQ(number(events[0], "buttons"), c.dom_buttons);
    EXPECT_EQ(number(events[1], "buttons"), 0);
  }
}

TEST_F(XInput, ADragMovesInStepsAndThePageSeesEveryOne) {
  auto left = rect_of("left");
  const RootPoint from{left.x + 20, left.y + 30};
  const RootPoint to{left.x + left.width - 20, left.y + left.height - 50};
  const int steps = 8;
  // x_press() moves to the start before it presses, and that motion carries buttons 0. Asking for
  // buttons 1 leaves just the motions made with the left button down.
  const std::string dragging = "e.type === 'pointermove' && e.buttons === 1";
  forget();
  // No pause between the steps: each still reaches the page on its own.
  x_drag(from, to, steps, 0ms);
  ASSERT_TRUE(poll([&] { return count("e.type === 'pointerup'") == 1; }));

  auto origin = to_root(*main, 0, 0);
  auto down = seen("e.type === 'pointerdown'");
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(number(down[0], "x"), from.x - origin.x);
  EXPECT_EQ(number(down[0], "y"), from.y - origin.y);
  auto moves = seen(dragging);
  ASSERT_EQ(moves.size(), size_t(steps)) << run_js(*main, "return __seen;").value_or("");
  // The path runs right and down, so both coordinates must grow at each step. On a pad of 300 by
  // 200 it covers 260 by 120 in 8 steps, about 32.5 by 15 each.
  for (size_t i = 1; i < moves.size(); ++i) {
    EXPECT_GT(number(moves[i], "x"), number(moves[i - 1], "x")) << i;
    EXPECT_GT(number(moves[i], "y"), number(moves[i - 1], "y")) << i;
  }
  EXPECT_EQ(number(moves.back(), "x"), to.x - origin.x);
  EXPECT_EQ(number(moves.back(), "y"), to.y - origin.y);
  auto up = seen("e.type === 'pointerup'");
  EXPECT_EQ(number(up[0], "x"), to.x - origin.x);
  EXPECT_EQ(number(up[0], "buttons"), 0);
}

TEST_F(XInput, TheWheelTurnsWithItsModifiersHeld) {
  // One pad per case, so a case's late events cannot be taken for the next one's.
  struct Case {
    const char *id;
    Wheel direction;
    unsigned modifiers;
    int dx, dy;
    const char *mods;
  };
  const Case cases[] = {
      {"left", Wheel::Down, NoModifier, 0, 1, ""},
      {"right", Wheel::Up, Control, 0, -1, "C"},
      // WebKit turns the wheel sideways while Shift is down.
      {"side", Wheel::Up, Shift, -1, 0, "S"},
      {"low", Wheel::Down, Control | Shift | Alt, 1, 0, "CSA"},
  };
  for (const auto &c : cases) {
    auto at = rect_of(c.id).centre();
    x_wheel(at.x, at.y, c.direction, 3, c.modifiers);
  }
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    // Three notches are not taken to mean three events: one is enough, and each one read must have
    // the direction and modifiers of its case.
    std::string mine = std::string("e.type === 'wheel' && e.id === '") + c.id + "'";
    ASSERT_TRUE(poll([&] { return count(mine) > 0; }));
    for (const auto &e : seen(mine)) {
      EXPECT_EQ(number(e, "dx"), c.dx);
      EXPECT_EQ(number(e, "dy"), c.dy);
      EXPECT_EQ(text(e, "mods"), c.mods);
    }
  }
  // Every modifier went up again.
  EXPECT_EQ(count("e.type === 'keydown'"), count("e.type === 'keyup'"));
}

TEST_F(XInput, ChordsPressInOrderAndReleaseInReverse) {
  auto at = rect_of("left").centre();
  x_click(at.x, at.y); // the page takes the keyboard focus
  struct Case {
    std::vector<std::string> keys;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {{"Control_L", "z"}, {"keydown Control", "keydown z C", "keyup z C", "keyup Control"}},
      {{"Control_L", "Shift_L", "z"},
       {"keydown Control", "keydown Shift", "keydown Z CS", "keyup Z CS", "keyup Shift",
        "keyup Control"}},
      // A keysym on the shifted level brings Shift with it.
      {{"Control_L", "plus"},
       {"keydown Control", "keydown Shift", "keydown + CS", "keyup + CS", "keyup Shift",
        "keyup Control"}},
      {{"Alt_L", "x"}, {"keydown Alt", "keydown x A", "keyup x A", "keyup Alt"}},
      {{"Delete"}, {"keydown Delete", "keyup Delete"}},
  };
  // Each key event as "type key mods", the modifiers left out on the modifier keys themselves.
  auto keys_seen = [&](size_t expected) {
    // Waiting for at least the expected number and then returning the whole key record lets a
    // surplus event show up as a difference.
    EXPECT_TRUE(poll([&] { return count("e.type.startsWith('key')") >= expected; }));
    return run_js(*main, "return __seen.filter((e) => e.type.startsWith('key')).map((e) => e.type "
                         "+ ' ' + e.key + (['Control', 'Shift', 'Alt'].includes(e.key) || !e.mods "
                         "? '' : ' ' + e.mods));");
  };
  // Builds the compact JSON that run_js() answers with, such as ["keydown Delete","keyup Delete"],
  // because the two are compared as plain text. The comma goes in once the text holds more than
  // its opening bracket.
  auto as_json = [](const std::vector<std::string> &texts) {
    std::string out = "[";
    for (const auto &t : texts) {
      if (out.size() > 1)
        out += ",";
      json::append_quoted(out, t);
    }
    return out + "]";
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys.front() + " ... " + c.keys.back());
    forget();
    x_chord(c.keys);
    EXPECT_EQ(keys_seen(c.seen.size()), as_json(c.seen));
  }
  // A chord with a name that is no keysym presses none of its keys.
  forget();
  EXPECT_NONFATAL_FAILURE(x_chord({"Control_L", "NoSuchKey"}), "no keysym named \"NoSuchKey\"");
  // The absence of a key press cannot be polled for, so Delete serves as a marker: a Control press
  // from the refused chord would stand before it in the record.
  x_key("Delete");
  EXPECT_EQ(keys_seen(2), as_json({"keydown Delete", "keyup Delete"}));
}

TEST_F(XInput, TypingFillsTheFocusedField) {
  auto at = rect_of("field").centre();
  x_click(at.x, at.y);
  ASSERT_TRUE(
      poll([&] { return run_js(*main, "return document.activeElement.id;") == "\"field\""; }));
  // Text that no key types is refused whole.
  EXPECT_NONFATAL_FAILURE(x_type("a\x01"), "no key types the character U+1");
  // Both refused texts begin with a valid "a". Had it been typed, the field would start with it
  // and the comparison at the end would fail.
  EXPECT_NONFATAL_FAILURE(x_type("a\xff"), "not UTF-8 text");
  // Every printable ASCII character, shifted and plain, and two the keyboard map does not hold.
  std::string typed;
  for (char c = ' '; c <= '~'; ++c)
    typed += c;
  typed += "é→";
  x_type(typed);
  std::string expected;
  json::append_quoted(expected, typed);
  EXPECT_TRUE(poll([&] {
    return run_js(*main, "return document.getElementById('field').value;") == expected;
  })) << run_js(*main, "return document.getElementById('field').value;").value_or("");
}

} // namespace
