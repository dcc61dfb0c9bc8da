// get_installed_browsers and open_url_in_browser: browsers from the desktop entries, the default
// one as the desktop finds it, private windows by the flags each browser family knows.
#include "actions/actions.h"
#include "actions/internal.h"

#include "core/log.h"
#include "platform/default_browser.h"
#include "platform/desktop_apps.h"
#include "platform/process.h"
#include "platform/utf8_text.h"

namespace tsl::actions {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

struct IconRow {
  std::string_view contains;
  std::string_view icon;
};

constexpr IconRow icon_rows[] = {{"chrome", "Chrome"}, {"edge", "Edge"},   {"firefox", "Firefox"},
                                 {"opera", "Opera"},   {"brave", "Brave"}, {"vivaldi", "Vivaldi"}};

struct PrivateRow {
  std::vector<std::string_view> contains;
  std::vector<std::string> flags;
};

const std::vector<PrivateRow> &private_rows() {
  static const std::vector<PrivateRow> rows = {
      {{"chrome", "brave", "vivaldi"}, {"--incognito"}},
      {{"firefox"}, {"--private-window"}},
      {{"edge"}, {"-inprivate"}},
      {{"opera"}, {"--private"}},
  };
  return rows;
}

// Starts a browser on its arguments, which hold the URL. A URL that begins with "-" would reach
// the browser as one of its options, so it is refused, as the system's handler refuses it.
Result<void> start_browser(commands::Context &c, const std::string &url, const std::string &program,
                           std::vector<std::string> args) {
  if (url.starts_with('-'))
    return fail("not an absolute URL: " + url);
  platform::SpawnRequest request;
  request.program = program;
  request.args = std::move(args);
  request.in = request.out = request.err = platform::Stdio::Inherit;
  auto child = platform::spawn(request);
  if (!child)
    return std::move(child).take_error();
  platform::reap_detached(c.pool.io(), child->pid);
  return {};
}

} // namespace

std::string executable_from_command(std::string_view command) {
  // Work on code points so that every Unicode white space trims and splits.
  std::u32string cps = platform::utf8_code_points(command);
  std::size_t a = 0, b = cps.size();
  while (a < b && is_white_space(cps[a]))
    ++a;
  while (b > a && is_white_space(cps[b - 1]))
    --b;
  auto text = [&](std::size_t from, std::size_t to) {
    return platform::utf8_from_code_points(std::u32string_view(cps).substr(from, to - from));
  };
  if (a < b && cps[a] == '"') {
    for (std::size_t i = a + 1; i < b; ++i)
      if (cps[i] == '"')
        return text(a + 1, i);
  }
  std::size_t e = a;
  while (e < b && !is_white_space(cps[e]))
    ++e;
  return text(a, e);
}

std::vector<std::string> private_mode_flags(std::string_view browser_path) {
  auto path = platform::utf8_lower(browser_path);
  for (const auto &row : private_rows())
    for (auto text : row.contains)
      if (path.find(text) != std::string::npos)
        return row.flags;
  return {"--incognito", "--private-window", "-inprivate", "--private"};
}

std::string browser_icon(std::string_view id) {
  auto name = platform::utf8_lower(id);
  for (const auto &row : icon_rows)
    if (name.find(row.contains) != std::string::npos)
      return std::string(row.icon);
  return "Globe";
}

Result<std::string> get_installed_browsers(commands::Context &) {
  std::vector<records::InstalledBrowser> browsers;
  // The desktop id stands in for a missing Name=, as a registry key's name does.
  for (const auto &app : platform::browser_apps())
    browsers.push_back({app.name.empty() ? app.id : app.name, executable_from_command(app.exec),
                        browser_icon(app.id)});
  return records::answer_text(browsers);
}

Result<std::string> open_url_in_browser(commands::Context &c) {
  auto url = c.args.system_text("url");
  if (!url)
    return std::move(url).take_error();
  auto browser = c.args.optional_system_text("browserPath");
  if (!browser)
    return std::move(browser).take_error();
  auto private_mode = c.args.optional_boolean("privateMode");
  if (!private_mode)
    return std::move(private_mode).take_error();
  bool is_private = private_mode->value_or(false);

  log_line("Opening URL: " + *url + " in " + browser->value_or("default") +
           (is_private ? " (private)" : ""));

  if (*browser && **browser != "default") {
    std::vector<std::string> args;
    if (is_private)
      args = private_mode_flags(**browser);
    args.push_back(*url);
    auto started = start_browser(c, *url, **browser, std::move(args));
    if (!started)
      return fail("Failed to open URL in " + **browser + ": " + started.error());
    return std::string("null");
  }
  if (*browser && is_private) {
    if (auto found = platform::default_browser("http")) {
      std::string program;
      std::vector<std::string> args;
      if (auto *app = std::get_if<platform::DesktopApp>(&*found)) {
        program = executable_from_command(app->exec);
        args = private_mode_flags(program);
        args.push_back(*url);
      } else {
        const auto &command = std::get<platform::BrowserCommand>(*found);
        program = command.program;
        // x-www-browser says nothing of the browser it is; the file it leads to does.
        args = platform::browser_arguments(command, *url, private_mode_flags(command.resolved));
      }
      auto started = start_browser(c, *url, program, std::move(args));
      if (!started)
        return fail("Failed to open URL in default browser: " + started.error());
      return std::string("null");
    }
  }
  auto opened = platform::open_url(c.pool.io(), *url);
  if (!opened)
    return fail("Failed to open URL: " + opened.error());
  return std::string("null");
}

} // namespace tsl::actions
