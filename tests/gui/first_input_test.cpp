// What a user does in the first moments of a start acts exactly once: clicks on widgets the moment
// they show, a click and the key N as soon as the page's widgets are in the document, and Add
// Widget on an empty workspace, in a home the program has started in twice.
#include "gui/settings_page.h"
#include "gui/widget_runs_support.h"

#include "json/writer.h"
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

using namespace tsl;
using namespace tsl::gui;
namespace fs = std::filesystem;

namespace {

// The seeded widgets as the program bench lays them out: 25 a row, 60 x 30, one blue.
constexpr int columns = 25, widget_width = 60, widget_height = 30;
constexpr unsigned long widget_rgb = 0x336699;

std::string widget_id(int i) { return "w" + std::to_string(i); }
std::string selector_of(const std::string &id) { return ".widget[data-widget-id=\"" + id + "\"]"; }

// Widgets that each append a line to a file of their own.
std::string command_widgets(int count, const fs::path &runs) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const std::string command = "echo run >> " + (runs / widget_id(i)).string();
    out += (i ? ", " : "") + std::string(R"({"id": ")") + widget_id(i) + R"(", "name": "W )" +
           std::to_string(i) +
           R"(", "appearance": {"color": "#ffffff", "backgroundColor": "#336699", "width": )" +
           std::to_string(widget_width) + R"(, "height": )" + std::to_string(widget_height) +
           R"(, "fontSize": 11}, "position": {"x": )" + std::to_string(10 + 70 * (i % columns)) +
           R"(, "y": )" + std::to_string(10 + 40 * (i / columns)) +
           R"(}, "action": {"type": "command", "shell": "bash", "command": )" +
           json::quote(command) + "}}";
  }
  return out;
}

std::string read_text(const fs::path &file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A point of the page as an offset from the window's client area on the root window.
struct Offset {
  int dx = 0, dy = 0;
};

// Where the first element matching the selector lies in the window's client area: a point
// inside it, a few pixels from its left edge and halfway down, clear of its text.
std::optional<Offset> offset_of(desktop::DesktopWindow &window, const std::string &selector) {
  auto rect = element_rect(window, selector);
  if (!rect)
    return std::nullopt;
  auto root = to_root(window, *rect);
  auto client = x_geometry(window);
  return Offset{root.x + 4 - client.x, root.y + root.height / 2 - client.y};
}

::Window x_id(desktop::DesktopWindow &window) {
  return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window.gtk_window())));
}

// On a connection of its own, as a user's eyes and hand: grabs the screen at the first target
// every few milliseconds and clicks it the moment it shows `rgb`, then each other target 50 ms
// apart. The main loop keeps running meanwhile, so the program draws and takes the clicks.
class Clicker {
public:
  Clicker(::Window window, unsigned long rgb, std::vector<Offset> targets)
      : m_thread([this, window, rgb, targets] { run(window, rgb, targets); }) {}
  ~Clicker() { m_thread.join(); }
  bool done() const { return m_done; }
  bool saw_the_target() const { return m_seen; }

private:
  void run(::Window window, unsigned long rgb, const std::vector<Offset> &targets) {
    Display *d = XOpenDisplay(nullptr);
    const ::Window root = DefaultRootWindow(d);
    const int width = DisplayWidth(d, DefaultScreen(d)),
              height = DisplayHeight(d, DefaultScreen(d));
    auto at = [&](const Offset &o) {
      int x = 0, y = 0;
      ::Window child;
      XTranslateCoordinates(d, window, root, 0, 0, &x, &y, &child);
      return std::pair{std::clamp(x + o.dx, 0, width - 1), std::clamp(y + o.dy, 0, height - 1)};
    };
    auto shows = [&](const Offset &o) {
      auto [x, y] = at(o);
      XImage *pixel = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
      if (!pixel)
        return false;
      bool same = (XGetPixel(pixel, 0, 0) & 0xffffff) == rgb;
      XDestroyImage(pixel);
      return same;
    };
    auto click = [&](const Offset &o) {
      auto [x, y] = at(o);
      XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
      XSync(d, False);
    };
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!(m_seen = shows(targets.front())) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(10ms);
    if (m_seen)
      for (size_t i = 0; i < targets.size(); ++i) {
        if (i)
          std::this_thread::sleep_for(50ms);
        click(targets[i]);
      }
    XCloseDisplay(d);
    m_done = true;
  }

  std::atomic<bool> m_done{false}, m_seen{false};
  std::thread m_thread;
};

struct Dashboard {
  int widgets;
  bool dark;
};

class FirstInput : public ::testing::TestWithParam<Dashboard> {
protected:
  PrivateHome home;
  StandInPath path{{"bash"}};
  fs::path runs = home.path() / "runs";
  std::unique_ptr<desktop::Application> app;
  desktop::DesktopWindow *main = nullptr;

  void SetUp() override {
    fs::create_directories(runs);
    seed_run_workspace(home, GetParam().widgets ? command_widgets(GetParam().widgets, runs) : "");
    if (GetParam().dark) {
      fs::create_directories(home.data_dir() / "themes");
      std::ofstream(home.data_dir() / "themes" / "active-theme.txt") << "theme-dark";
    }
  }

  // The pointer rests away from the window, so nothing of the page starts hovered.
  void start() {
    x_move(1919, 1079);
    app = start_app();
    main = app->desktop_window("main");
    ASSERT_TRUE(main);
  }
  void stop() {
    main = nullptr;
    app->finish();
    app.reset();
  }
  // The page shows its own frame, with everything its start-up kept for the next start.
  void start_until_settled(const std::string &shown) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_page(*main));
    ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable && holds(*main, shown); }, 60s));
    ASSERT_TRUE(poll([&] { return holds(*main, "localStorage.getItem('fontStack') !== null"); }));
  }
  // A start shows the page's own frame and no copy of another: the widgets in the document are
  // the live ones, once each.
  void expect_no_copy() {
    EXPECT_TRUE(holds(*main, "window.__TESSALINE_SNAPSHOT__ === undefined && "
                             "document.getElementById('startup-snapshot') === null && "
                             "document.querySelectorAll('.widget').length === " +
                                 std::to_string(GetParam().widgets)));
  }
  // Every widget clicked ran once, and no other ran.
  void expect_each_ran_once(const std::vector<std::string> &clicked) {
    auto all_ran = [&] {
      for (const auto &id : clicked)
        if (read_text(runs / id).empty())
          return false;
      return true;
    };
    EXPECT_TRUE(poll(all_ran, 30s));
    settle(1s); // a second run would come within this
    size_t files = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(runs))
      ++files;
    EXPECT_EQ(files, clicked.size());
    for (const auto &id : clicked)
      EXPECT_EQ(read_text(runs / id), "run\n") << id;
    fs::remove_all(runs);
    fs::create_directories(runs);
  }
};

// The widgets are clicked as their pixels appear, the first the moment it shows and the others
// after it, 50 ms apart; three starts.
TEST_P(FirstInput, WidgetsClickedAsTheyAppearRunOnce) {
  // On the left, where the notices of their runs (top right) do not cover them.
  const std::vector<int> clicked = {0, 1, 2, 3, 4, 27, 51, 103};
  std::vector<std::string> ids;
  for (int i : clicked)
    if (i < GetParam().widgets)
      ids.push_back(widget_id(i));
  std::vector<Offset> targets;
  for (int round = 0; round < 2; ++round) {
    ASSERT_NO_FATAL_FAILURE(start_until_settled(
        "document.querySelector('.app-container:not(.starting) .widget.usage-mode') !== null"));
    if (round == 1)
      for (const auto &id : ids) {
        auto offset = offset_of(*main, selector_of(id));
        ASSERT_TRUE(offset) << id;
        targets.push_back(*offset);
      }
    stop();
  }
  for (int start_no = 0; start_no < 3; ++start_no) {
    SCOPED_TRACE("start " + std::to_string(start_no + 3));
    ASSERT_NO_FATAL_FAILURE(start());
    {
      Clicker clicker(x_id(*main), widget_rgb, targets);
      ASSERT_TRUE(poll([&] { return clicker.done(); }, 90s));
      ASSERT_TRUE(clicker.saw_the_target()) << "the first widget never showed";
    }
    expect_no_copy();
    expect_each_ran_once(ids);
    stop();
  }
}

// A click on a widget made the moment the page's widgets are in the document, and the key N: the
// widget runs once and the editor of a new widget opens once; three starts. WebKit hands a busy
// page its pointer and key events from queues of their own, so a key pressed at once could come
// before the click: the key follows once the page has taken the click, as a user's would.
TEST_P(FirstInput, AClickAndNAsSoonAsThePageIsInTheDocumentActOnce) {
  const std::string first = selector_of(widget_id(0));
  for (int round = 0; round < 2; ++round) {
    ASSERT_NO_FATAL_FAILURE(start_until_settled(
        "document.querySelector('.app-container:not(.starting) .widget.usage-mode') !== null"));
    stop();
  }
  for (int start_no = 0; start_no < 3; ++start_no) {
    SCOPED_TRACE("start " + std::to_string(start_no + 3));
    ASSERT_NO_FATAL_FAILURE(start());
    std::optional<PageRect> rect;
    ASSERT_TRUE(poll(
        [&] {
          return x_geometry(*main).viewable && is_active(*main) &&
                 (rect = element_rect(*main, first)).has_value();
        },
        60s));
    auto at = to_root(*main, *rect).centre();
    x_click(at.x, at.y);
    ASSERT_TRUE(poll([&] { return !read_text(runs / widget_id(0)).empty(); }, 30s))
        << "the click made as the widget came was lost: at " << at.x << ", " << at.y << " on "
        << rect->width << " x " << rect->height;
    x_key("n");
    expect_no_copy();
    expect_each_ran_once({widget_id(0)});
    EXPECT_TRUE(
        poll([&] { return holds(*main, "document.querySelectorAll('.editor').length === 1"); }));
    settle(500ms);
    EXPECT_TRUE(holds(*main, "document.querySelectorAll('.editor').length === 1 && "
                             "document.querySelector('.editor h2').textContent === 'New Widget'"));
    stop();
  }
}

INSTANTIATE_TEST_SUITE_P(Dashboards, FirstInput,
                         ::testing::Values(Dashboard{20, false}, Dashboard{500, true}),
                         [](const auto &info) {
                           return std::to_string(info.param.widgets) +
                                  (info.param.dark ? "WidgetsDark" : "WidgetsLight");
                         });

// Add Widget on an empty workspace, clicked the moment it is in the document and the moment it
// shows: the editor of a new widget opens once; three starts each.
class EmptyWorkspace : public FirstInput {};

TEST_P(EmptyWorkspace, AddWidgetAsSoonAsItIsThereOpensTheEditorOnce) {
  const std::string button = ".empty-state .add-widget-btn";
  std::optional<Offset> target;
  unsigned long rgb = 0;
  for (int round = 0; round < 2; ++round) {
    ASSERT_NO_FATAL_FAILURE(start_until_settled(
        "document.querySelector('.app-container:not(.starting) " + button + "') !== null"));
    if (round == 1) {
      ASSERT_TRUE(target = offset_of(*main, button));
      auto colour = style_of(*main, button, "background-color");
      int r = 0, g = 0, b = 0;
      ASSERT_TRUE(colour && std::sscanf(colour->c_str(), "rgb(%d, %d, %d)", &r, &g, &b) == 3)
          << colour.value_or("<none>");
      rgb = (unsigned long)(r << 16 | g << 8 | b);
    }
    stop();
  }
  auto editor_opened_once = [&] {
    EXPECT_TRUE(
        poll([&] { return holds(*main, "document.querySelectorAll('.editor').length === 1"); }));
    settle(500ms);
    EXPECT_TRUE(holds(*main, "document.querySelectorAll('.editor').length === 1 && "
                             "document.querySelector('.editor h2').textContent === 'New Widget'"));
  };
  for (int start_no = 0; start_no < 3; ++start_no) {
    SCOPED_TRACE("start " + std::to_string(start_no + 3) + ", in the document");
    ASSERT_NO_FATAL_FAILURE(start());
    std::optional<PageRect> rect;
    ASSERT_TRUE(poll(
        [&] {
          return x_geometry(*main).viewable && (rect = element_rect(*main, button)).has_value();
        },
        60s));
    auto at = to_root(*main, *rect).centre();
    x_click(at.x, at.y);
    expect_no_copy();
    editor_opened_once();
    stop();
  }
  for (int start_no = 0; start_no < 3; ++start_no) {
    SCOPED_TRACE("start " + std::to_string(start_no + 6) + ", as it shows");
    ASSERT_NO_FATAL_FAILURE(start());
    {
      Clicker clicker(x_id(*main), rgb, {*target});
      ASSERT_TRUE(poll([&] { return clicker.done(); }, 90s));
      ASSERT_TRUE(clicker.saw_the_target()) << "Add Widget never showed";
    }
    expect_no_copy();
    editor_opened_once();
    stop();
  }
}

INSTANTIATE_TEST_SUITE_P(Themes, EmptyWorkspace,
                         ::testing::Values(Dashboard{0, false}, Dashboard{0, true}),
                         [](const auto &info) { return info.param.dark ? "Dark" : "Light"; });

} // namespace
