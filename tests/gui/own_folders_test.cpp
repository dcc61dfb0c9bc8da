#include "gui/gui_support.h"
#include "gui/x_input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tsl;
using namespace tsl::gui;

namespace {

std::vector<std::string> files_under(const std::filesystem::path &root) {
  std::vector<std::string> out;
  for (auto &e : std::filesystem::recursive_directory_iterator(root))
    if (!e.is_directory())
      out.push_back(std::filesystem::relative(e.path(), root).string());
  return out;
}

TEST(OwnFolders, WhatTheProgramAndItsWebViewsWriteStaysInOurFolders) {
  PrivateHome home;
  {
    auto app = start_app();
    auto *main = app->desktop_window("main");
    ASSERT_TRUE(wait_for_page(*main));
    ASSERT_TRUE(run_js(*main, "localStorage.setItem('ownFoldersProbe', 'w1'); return true;"));
    ASSERT_TRUE(invoke(*main, "load_preferences").ok);
    settle(500ms);
    app->finish();
  }
  // The graphics stack's own caches are not ours to move; the launch-at-login entry that the
  // first start turns on lives where the desktop looks for it.
  const std::vector<std::string> ours = {
      "data/Tessaline/",   "cache/Tessaline/",     "cache/mesa_shader_cache",
      "cache/fontconfig/", "cache/gstreamer-1.0/", "config/autostart/Tessaline.desktop"};
  for (const auto &file : files_under(home.path())) {
    bool allowed = false;
    for (const auto &prefix : ours)
      allowed = allowed || file.rfind(prefix, 0) == 0;
    EXPECT_TRUE(allowed) << file;
  }
  EXPECT_TRUE(std::filesystem::exists(home.data_dir() / ".window-state.json"));
  EXPECT_TRUE(std::filesystem::is_directory(home.data_dir() / "webview"));

  // Browser storage is shared by our pages and survives a restart.
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  EXPECT_EQ(run_js(*main, "return localStorage.getItem('ownFoldersProbe');"), "\"w1\"");
}

// A stand-in browser: GIO's default handler for https records the URL it was given.
std::filesystem::path install_recording_browser(const PrivateHome &home) {
  auto record = home.path() / "opened.txt";
  auto script = home.path() / "recorder.sh";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(home.path() / "data" / "applications");
  std::ofstream(home.path() / "data" / "applications" / "recorder.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
  std::ofstream(home.config_home() / "mimeapps.list")
      << "[Default "
         "Applications]\nx-scheme-handler/https=recorder.desktop\nx-scheme-handler/"
         "http=recorder.desktop\n";
  return record;
}

void add_link(desktop::DesktopWindow &w) {
  ASSERT_TRUE(run_js(w, R"(
    const a = document.createElement("a");
    a.href = "https://127.0.0.1:9/page?q=1";
    a.target = "_blank";
    a.textContent = "link";
    a.style.cssText = "position:fixed;left:0;top:0;width:120px;height:60px;display:block;z-index:99999;background:#fff";
    window.__linkClicks = 0;
    a.addEventListener("click", () => window.__linkClicks++, true);
    document.body.appendChild(a);
    return true;)"));
}

// Clicks the link with the real pointer until the page has seen the click (a window manager may
// take the first click of a window for itself).
void click_link(desktop::DesktopWindow &w) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto g = x_geometry(w);
    x_click(g.x + 30, g.y + 20);
    if (poll([&] { return run_js(w, "return window.__linkClicks;") != "0"; }, 3s))
      return;
  }
  ADD_FAILURE() << "the link never saw the click";
}

TEST(Opener, ALinkClickOpensTheDefaultBrowserFromMainOnly) {
  PrivateHome home;
  auto record = install_recording_browser(home);
  auto app = start_app();
  auto *main = app->desktop_window("main");
  ASSERT_TRUE(wait_for_page(*main));
  ASSERT_TRUE(poll([&] { return x_geometry(*main).viewable && is_active(*main); }));
  add_link(*main);
  click_link(*main);
  ASSERT_TRUE(poll([&] { return std::filesystem::exists(record); }));
  auto opened = [&] {
    std::ifstream in(record);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ASSERT_TRUE(poll([&] { return opened() == "https://127.0.0.1:9/page?q=1\n"; })) << opened();
  EXPECT_EQ(std::string(webkit_web_view_get_uri(main->web_view())),
            "tessaline://localhost/index.html");

  // The same click in a quick-access window is taken from the page, but nothing opens.
  std::filesystem::remove(record);
  WindowSpec spec;
  spec.label = "tray-quick-access";
  spec.page = "tray.html";
  spec.title = "Quick Access";
  spec.width = 300;
  spec.height = 200;
  spec.x = 600;
  spec.y = 300;
  ASSERT_TRUE(app->create_window(spec));
  auto *quick = app->desktop_window("tray-quick-access");
  ASSERT_TRUE(wait_for_page(*quick));
  ASSERT_TRUE(poll([&] { return x_geometry(*quick).viewable; }));
  add_link(*quick);
  click_link(*quick);
  settle(1500ms);
  EXPECT_FALSE(std::filesystem::exists(record));
  EXPECT_EQ(std::string(webkit_web_view_get_uri(quick->web_view())),
            "tessaline://localhost/tray.html");
}

} // namespace
