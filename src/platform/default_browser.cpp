/*
 * Picks the program that opens a URL and starts it. open_url reads the scheme: anything but http
 * and https goes straight to open_uri_with_default, while a web URL goes through default_browser.
 * That yields either a desktop app, launched by its id, or a command, spawned with the words
 * browser_arguments builds. Commands pass through command_of, which accepts only a program that
 * find_program can find.
 */
#include "platform/default_browser.h"

#include "platform/process.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tsl::platform {

namespace {

// The first word is the program and the rest are its arguments. An empty list, as shell_words
// gives for unreadable text, yields no command.
std::optional<BrowserCommand> command_of(const std::vector<std::string> &words) {
  if (words.empty())
    return std::nullopt;
  auto found = find_program(words[0]);
  if (!found)
    return std::nullopt;
  std::error_code ec;
  auto resolved = std::filesystem::canonical(*found, ec);
  // Keeps the path as found beside the one with symbolic links resolved; if resolving fails, both
  // are the found path.
  return BrowserCommand{*found, ec ? *found : resolved.string(), {words.begin() + 1, words.end()}};
}

std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find(separator, start);
    if (end == std::string::npos)
      end = text.size();
    // Empty pieces are dropped, so "a::b" gives just "a" and "b".
    if (end > start)
      out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// A command's words as the shell reads them (quotes, backslashes); none when they cannot be read,
// such as with an unbalanced quote.
std::vector<std::string> shell_words(const std::string &command) {
  std::vector<std::string> out;
  gchar **words = nullptr;
  if (!g_shell_parse_argv(command.c_str(), nullptr, &words, nullptr))
    return out;
  for (gchar **w = words; *w; ++w)
    out.emplace_back(*w);
  g_strfreev(words);
  return out;
}

// $BROWSER: commands separated by colons, the first that can be read and whose program exists
// wins.
std::optional<BrowserCommand> browser_variable_command() {
  const char *value = std::getenv("BROWSER");
  if (!value)
    return std::nullopt;
  for (const auto &entry : split(value, ':'))
    if (auto command = command_of(shell_words(entry)))
      return command;
  return std::nullopt;
}

bool is_web_scheme(const std::string &scheme) { return scheme == "http" || scheme == "https"; }

} // namespace

// The first source with an answer wins, and only the desktop's own handler depends on the scheme.
std::optional<DefaultBrowser> default_browser(const std::string &scheme) {
  if (auto app = default_scheme_handler(scheme))
    return *app;
  if (auto alternative = command_of({"x-www-browser"}))
    return *alternative;
  if (auto command = browser_variable_command())
    return *command;
  auto installed = browser_apps();
  if (!installed.empty())
    return installed.front();
  return std::nullopt;
}

// Without a "%s" in the arguments, they stay untouched and extra and the URL follow them.
// Otherwise extra goes before the first word holding "%s": "--new %s" with extra "-p" gives
// "--new", "-p", URL.
std::vector<std::string> browser_arguments(const BrowserCommand &command, const std::string &url,
                                           const std::vector<std::string> &extra) {
  auto holds_place = [](const std::string &word) { return word.find("%s") != std::string::npos; };
  // As printf reads a command that has a place for the address: "%s" the address, "%%" a percent
  // sign, in every word of it.
  auto fill = [&](const std::string &word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char next = i + 1 < word.size() ? word[i + 1] : '\0';
      if (word[i] == '%' && (next == 's' || next == '%')) {
        out += next == 's' ? url : "%";
        // Steps over the pair's second character, so "%%s" becomes a literal "%s" rather than a
        // percent sign and the address.
        ++i;
      } else {
        out += word[i];
      }
    }
    return out;
  };
  const auto &args = command.args;
  if (std::none_of(args.begin(), args.end(), holds_place)) {
    std::vector<std::string> out = args;
    out.insert(out.end(), extra.begin(), extra.end());
    out.push_back(url);
    return out;
  }
  std::vector<std::string> out;
  bool placed = false;
  for (const auto &word : args) {
    if (!placed && holds_place(word)) {
      out.insert(out.end(), extra.begin(), extra.end());
      placed = true;
    }
    out.push_back(fill(word));
  }
  return out;
}

Result<void> open_url(asio::io_context &io, const std::string &url) {
  gchar *parsed = g_uri_parse_scheme(url.c_str());
  if (!parsed)
    return fail("not an absolute URL: " + url);
  // Schemes ignore case but is_web_scheme compares exactly, so "HTTPS" must become "https" first.
  gchar *lower = g_ascii_strdown(parsed, -1);
  std::string scheme = lower;
  g_free(lower);
  g_free(parsed);
  if (!is_web_scheme(scheme))
    return open_uri_with_default(io, url);
  auto browser = default_browser(scheme);
  if (!browser)
    return fail("no application handles URLs of the scheme " + scheme);
  if (auto *app = std::get_if<DesktopApp>(&*browser))
    return open_uri_with_app(io, app->id, url);
  const auto &command = std::get<BrowserCommand>(*browser);
  SpawnRequest request;
  request.program = command.program;
  request.args = browser_arguments(command, url, {});
  request.in = request.out = request.err = Stdio::Inherit;
  auto child = spawn(request);
  if (!child)
    return std::move(child).take_error();
  // The browser may outlive this call; once it exits, it would stay a zombie if nobody waited for
  // it.
  reap_detached(io, child->pid);
  return {};
}

} // namespace tsl::platform
