// The theme the main page showed last is not the one it starts with after the user changed it
// between two starts: the window never fills with the old background while the page starts.
#include "gui/authoring_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

using namespace tsl;
using namespace tsl::gui;
using namespace tsl::gui::authoring;

namespace {

void write_file(const std::filesystem::path &file, const std::string &text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The custom theme "mine" of this background, as themes.json holds it.
std::string stored_theme(const std::string &background) {
  // The background is spliced in as it stands, so it must be plain "#rrggbb" text, the form rgb_of
  // and the page's --bg-primary comparison also need.
  return R"([{"id": "mine", "name": "Mine", "description": null, "colors": {"bgPrimary": ")" +
         background + R"(", "bgSecondary": "#111111", "bgTertiary": "#222222",
    "bgHover": "#333333", "textPrimary": "#eeeeee", "textSecondary": "#dddddd",
    "textTertiary": "#cccccc", "borderColor": "#777777", "accentPrimary": "#888888",
    "accentSecondary": "#999999", "success": "#aaaaaa", "warning": "#bbbbbb", "error": "#cc0000",
    "info": "#dddddd", "shadowMd": null, "shadowLg": null}, "isBuiltIn": false,
    "createdAt": "2025-01-01T00:00:00.000Z", "updatedAt": "2025-01-01T00:00:00.000Z"}])";
}

// Drops the "#" and reads the rest as one number, so "#1f2937" becomes 0x1f2937, comparable with a
// masked pixel.
unsigned long rgb_of(const std::string &hex) { return std::stoul(hex.substr(1), nullptr, 16); }

// Grabs the middle of a window (its centre half each way) from the screen, on its own X
// connection and thread, every 10 ms from the moment the window is mapped; for each grab, the
// share of its pixels in the colour watched for and in the colour expected.
class MiddleGrabs {
public:
  struct Grab {
    double watched = 0, expected = 0;
  };

  // Both colours are turned into numbers before the thread starts, so it keeps no reference to the
  // caller's strings.
  MiddleGrabs(::Window window, const std::string &watched, const std::string &expected)
      : m_thread([this, window, watched = rgb_of(watched), expected = rgb_of(expected)] {
          // Without a display the thread ends with no grabs, which start_watching reports as a
          // failure because it requires at least one.
          Display *display = XOpenDisplay(nullptr);
          if (!display)
            return;
          while (!m_stop) {
            XWindowAttributes at;
            ::Window child;
            int x = 0, y = 0;
            // Size and position are asked for in every round, so a window that moves or is mapped
            // late is still followed. An unmapped one adds no grab.
            if (XGetWindowAttributes(display, window, &at) && at.map_state == IsViewable &&
                XTranslateCoordinates(display, window, at.root, at.width / 4, at.height / 4, &x, &y,
                                      &child)) {
              // Read from the root window, so the grab holds what the screen shows there. An 800
              // by 600 window gives 400 by 300 pixels, starting 200 right and 150 down from its
              // corner.
              XImage *image = XGetImage(display, at.root, x, y, unsigned(at.width / 2),
                                        unsigned(at.height / 2), AllPlanes, ZPixmap);
              if (image) {
                size_t same = 0, right = 0, all = size_t(image->width) * size_t(image->height);
                for (int py = 0; py < image->height; ++py)
                  for (int px = 0; px < image->width; ++px) {
                    // Bits above the 24 of the colour are masked off, or equal colours could
                    // compare as different.
                    unsigned long pixel = XGetPixel(image, px, py) & 0xffffff;
                    same += pixel == watched;
                    right += pixel == expected;
                  }
                XDestroyImage(image);
                std::lock_guard lock(m_mutex);
                m_grabs.push_back({double(same) / double(all), double(right) / double(all)});
              }
            }
            std::this_thread::sleep_for(10ms);
          }
          XCloseDisplay(display);
        }) {}
  // Joins the thread even when a failed assertion leaves start_watching early, so it never
  // outlives the members it uses.
  ~MiddleGrabs() { stop(); }
  // May be called twice: the destructor's call after an explicit one finds nothing to join. The
  // grabs are returned as a copy.
  std::vector<Grab> stop() {
    m_stop = true;
    if (m_thread.joinable())
      m_thread.join();
    std::lock_guard lock(m_mutex);
    return m_grabs;
  }

private:
  std::atomic<bool> m_stop = false;
  std::mutex m_mutex;
  std::vector<Grab> m_grabs;
  // Has to stay the last member. Members are initialised in order of declaration, and the thread
  // uses the flag, the mutex and the list as soon as it runs.
  std::thread m_thread;
};

class ThemeBetweenStarts : public AuthoringTest {
protected:
  const std::filesystem::path themes_dir = home.data_dir() / "themes";

  // A start whose window is watched for the old background from its map until the page shows
  // its own frame in the new one, that frame drawn.
  void start_watching(const std::string &old_background, const std::string &background) {
    app = start_app();
    main = app->desktop_window("main");
    ASSERT_NE(main, nullptr);
    GdkWindow *gdk = nullptr;
    // The X window's id can be taken only once GTK has created the GdkWindow, so that is awaited
    // before the watcher is built.
    ASSERT_TRUE(poll(
        [&] { return (gdk = gtk_widget_get_window(GTK_WIDGET(main->gtk_window()))) != nullptr; }));
    MiddleGrabs grabs(GDK_WINDOW_XID(gdk), old_background, background);
    // The new frame counts only when the container has left its starting state, the start-up
    // snapshot is gone and the root's --bg-primary is exactly the new background's text.
    const std::string own_frame =
        "document.querySelector('#app .app-container:not(.starting)') !== null && "
        "document.getElementById('startup-snapshot') === null && "
        "getComputedStyle(document.documentElement).getPropertyValue('--bg-primary').trim() === '" +
        background + "'";
    ASSERT_TRUE(poll([&] {
      return !webkit_web_view_is_loading(main->web_view()) &&
             run_js(*main, "return " + own_frame + ";") == "true";
    }));
    // A requestAnimationFrame callback runs before its frame is painted, so the second one comes
    // after the first frame has had its turn.
    ASSERT_EQ(run_js(*main, "await new Promise((r) => requestAnimationFrame(() => "
                            "requestAnimationFrame(r))); return 'drawn';"),
              "\"drawn\"");
    // Leaves time for several more grabs at 10 ms pauses, so that the last one is of the finished
    // frame.
    settle(100ms);
    auto seen = grabs.stop();
    ASSERT_FALSE(seen.empty());
    // Shows that the grabs really saw this window: without it, a watcher looking at something else
    // would pass the check for the old background.
    EXPECT_GT(seen.back().expected, 0.5) << "the page's own frame is not in the new background";
    double most = 0;
    for (const auto &grab : seen)
      most = std::max(most, grab.watched);
    // The largest share over all grabs counts, so a single old frame is enough to fail. A full
    // fill gives 1.0, while parts of the page that happen to use the same colour may cover up to
    // 0.4.
    EXPECT_LE(most, 0.4) << "a grab of " << seen.size() << " showed the old background "
                         << old_background << " over " << int(most * 100)
                         << " % of the window's middle";
    // Set only at the end, so after a fatal failure above there is no new page to use; hence the
    // callers stop before quit_once_remembered.
    page.emplace(*main);
  }

  // Ends the program once the page has remembered the colours of the theme of this background.
  void quit_once_remembered(const std::string &background) {
    // Without this wait the program could end before the colours are stored, and the next start
    // would have no old background to show wrongly.
    ASSERT_TRUE(page->wait_until("(localStorage.getItem('activeThemeTokens') ?? '').includes('" +
                                 background + "')"));
    // The page was built on the main window, so it goes first, and the pointer is cleared before
    // the application that the window came from.
    page.reset();
    main = nullptr;
    app->finish();
    app.reset();
  }
};

// Both rounds share the fixture's home, so browser storage carries over from start to start, as it
// does for a user.
TEST_F(ThemeBetweenStarts, TheActiveThemeFileSwitchedByHand) {
  struct Case {
    const char *from, *from_background, *to, *to_background;
  };
  for (auto [from, from_background, to, to_background] :
       {Case{"theme-light", "#ffffff", "theme-dark", "#1f2937"},
        Case{"theme-dark", "#1f2937", "theme-light", "#ffffff"}}) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    write_file(themes_dir / "active-theme.txt", from);
    // At the first start of a round, the colour watched for is the one the theme will change to;
    // the second start swaps the two.
    ASSERT_NO_FATAL_FAILURE(start_watching(to_background, from_background));
    ASSERT_NO_FATAL_FAILURE(quit_once_remembered(from_background));
    write_file(themes_dir / "active-theme.txt", to);
    ASSERT_NO_FATAL_FAILURE(start_watching(from_background, to_background));
    ASSERT_NO_FATAL_FAILURE(quit_once_remembered(to_background));
  }
}

TEST_F(ThemeBetweenStarts, TheActiveCustomThemeDeletedInThePanel) {
  write_file(themes_dir / "themes.json", stored_theme("#123456"));
  write_file(themes_dir / "active-theme.txt", "mine");
  ASSERT_NO_FATAL_FAILURE(start_watching("#ffffff", "#123456"));
  ASSERT_TRUE(page->wait_until(el::css(".dashboard-container")));
  ASSERT_TRUE(page->click(el::css(".toolbar-btn[title='Themes']")));
  const std::string entry = el::with_text(".theme-entry .theme-name", "Mine");
  // Its buttons show while the pointer rests on it.
  ASSERT_TRUE(page->hover(el::inside(entry, ".theme-entry", ".theme-info")));
  ASSERT_TRUE(page->click(el::inside(entry, ".theme-entry", "button[title='Delete theme']")));
  ASSERT_TRUE(page->click(el::with_text(".dialog-overlay .dialog-button", "OK")));
  ASSERT_TRUE(page->wait_until("!" + entry));
  // The file is awaited apart from the list, as the entry may vanish before the fallback theme is
  // written. Reading with >> ignores whitespace around the id.
  ASSERT_TRUE(poll([&] {
    std::ifstream in(themes_dir / "active-theme.txt");
    std::string text;
    in >> text;
    return text == "theme-light";
  }));
  // Storage must still hold the deleted theme's background here, although the file already says
  // theme-light. The next start has to settle that mismatch in favour of white.
  ASSERT_NO_FATAL_FAILURE(quit_once_remembered("#123456"));
  ASSERT_NO_FATAL_FAILURE(start_watching("#123456", "#ffffff"));
}

// The id "mine" stays the same and only its colour changes, so comparing the remembered theme's id
// with the active one would not reveal that the remembered colours are stale.
TEST_F(ThemeBetweenStarts, TheActiveCustomThemesBackgroundChangedByHand) {
  write_file(themes_dir / "themes.json", stored_theme("#123456"));
  write_file(themes_dir / "active-theme.txt", "mine");
  ASSERT_NO_FATAL_FAILURE(start_watching("#345678", "#123456"));
  ASSERT_NO_FATAL_FAILURE(quit_once_remembered("#123456"));
  write_file(themes_dir / "themes.json", stored_theme("#345678"));
  ASSERT_NO_FATAL_FAILURE(start_watching("#123456", "#345678"));
}

} // namespace
