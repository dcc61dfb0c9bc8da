#include "support/test_world.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tsl::testing {

namespace fs = std::filesystem;

namespace {

// The system programs a test may reach by name; PATH holds nothing else but the stand-ins.
constexpr std::string_view tools[] = {
    // The shells the program starts by name.
    "sh", "bash",
    // What the tests' shell commands and the stand-in scripts run.
    "basename", "cat", "head", "ls", "minisign", "mv", "openssl", "ps", "sleep", "touch", "tr",
    "yes",
    // The private session buses of the tray tests (GTestDBus starts it by name).
    "dbus-daemon",
    // The desktop's tray hosts that the tray tests run: a StatusNotifierItem host, an XEmbed tray.
    "gtk-sni-tray-standalone", "trayer",
    // What the install script runs, the desktop-entry check of its test, CMake's own install,
    // and the look at the built executable's hardening.
    "install", "chmod", "rm", "desktop-file-validate", "cmake", "readelf"};

// Variables through which the machine's own programs and settings would get in.
constexpr const char *dropped[] = {
    // The user's browser, and the desktop's name that picks its own default applications.
    "BROWSER", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
    "GIO_LAUNCHED_DESKTOP_FILE",
    // Proxies: the HTTP tests talk to their own server on 127.0.0.1.
    "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy", "no_proxy",
    "NO_PROXY", "ftp_proxy", "FTP_PROXY",
    // Schemas other than the system's.
    "GSETTINGS_SCHEMA_DIR"};

std::vector<fs::path> absolute_entries(const char *list, const char *fallback) {
  std::string text = list && *list ? list : fallback;
  std::vector<fs::path> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find(':', start);
    if (end == std::string::npos)
      end = text.size();
    auto entry = text.substr(start, end - start);
    if (!entry.empty() && entry[0] == '/')
      out.emplace_back(entry);
    start = end + 1;
  }
  return out;
}

// The first of the folders that holds this file.
std::optional<fs::path> first_with(const std::vector<fs::path> &dirs, const fs::path &relative) {
  for (const auto &dir : dirs) {
    std::error_code ec;
    if (fs::exists(dir / relative, ec))
      return dir;
  }
  return std::nullopt;
}

void link_or_warn(const fs::path &target, const fs::path &link) {
  std::error_code ec;
  fs::create_directories(link.parent_path(), ec);
  fs::create_symlink(target, link, ec);
  if (ec && ec != std::errc::file_exists)
    std::fprintf(stderr, "test world: cannot link %s: %s\n", link.c_str(), ec.message().c_str());
}

// What the machine had before the world replaced it: where the named tools and the data that
// GTK needs are taken from.
struct System {
  std::vector<fs::path> path, data_dirs;
};

System &system_before() {
  static System s;
  return s;
}

TestWorld *make_world() {
  auto &system = system_before();
  system.path = absolute_entries(std::getenv("PATH"), "/usr/local/bin:/usr/bin:/bin");
  system.data_dirs = absolute_entries(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share");

  std::string pattern = (fs::temp_directory_path() / "tessaline-world-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("test world: mkdtemp");
    std::abort();
  }
  auto *w = new TestWorld;
  w->root = pattern;
  w->home = w->root / "home";
  w->data_home = w->home / ".local" / "share";
  w->config_home = w->home / ".config";
  w->cache_home = w->home / ".cache";
  w->tmp = w->root / "tmp";
  w->standins = w->root / "standins";
  w->tools = w->root / "tools";
  w->data_dir = w->root / "share";
  w->config_dir = w->root / "etc" / "xdg";
  for (const auto *dir : {&w->data_home, &w->config_home, &w->cache_home, &w->tmp, &w->standins,
                          &w->tools, &w->data_dir, &w->config_dir})
    fs::create_directories(*dir);

  for (auto name : tools) {
    if (auto found = first_with(system.path, name))
      link_or_warn(*found / name, w->tools / name);
    else
      std::fprintf(stderr, "test world: no %.*s on PATH\n", int(name.size()), name.data());
  }

  const std::pair<const char *, std::string> vars[] = {
      {"HOME", w->home.string()},
      {"XDG_DATA_HOME", w->data_home.string()},
      {"XDG_CONFIG_HOME", w->config_home.string()},
      {"XDG_CACHE_HOME", w->cache_home.string()},
      {"TMPDIR", w->tmp.string()},
      {"PATH", w->standins.string() + ":" + w->tools.string()},
      {"XDG_DATA_DIRS", w->data_dir.string()},
      {"XDG_CONFIG_DIRS", w->config_dir.string()},
      // Settings stay in the process instead of reaching the machine's settings daemon.
      {"GSETTINGS_BACKEND", "memory"},
  };
  for (const auto &[name, value] : vars)
    setenv(name, value.c_str(), 1);
  for (const char *name : dropped)
    unsetenv(name);

  static const pid_t owner = getpid();
  std::atexit([] {
    if (getpid() != owner) // a forked child that ends with exit() leaves the world alone
      return;
    std::error_code ec;
    fs::remove_all(test_world().root, ec);
  });
  return w;
}

} // namespace

const TestWorld &test_world() {
  static TestWorld *world = make_world();
  return *world;
}

void share_gui_data() {
  // GTK's dialogs abort without the schemas, image loading tells formats by the MIME database,
  // and the file chooser looks for its icons in the icon themes.
  const std::pair<fs::path, fs::path> shared[] = {
      {fs::path("glib-2.0") / "schemas", "gschemas.compiled"},
      {"mime", "mime.cache"},
      {"icons", fs::path("hicolor") / "index.theme"},
  };
  for (const auto &[folder, marker] : shared) {
    if (auto found = first_with(system_before().data_dirs, folder / marker))
      link_or_warn(*found / folder, test_world().data_dir / folder);
  }
}

} // namespace tsl::testing
