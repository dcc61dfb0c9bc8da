/*
 * Finds the folder downloads go to and picks a name in it that no entry holds. The folder lookup
 * takes HOME first, since both the configured value and the fallback need it, then scans the
 * user-dirs file and checks that the folder it names exists. The name search is independent of
 * that lookup: it works on whatever folder it is given and only looks at the disk, creating
 * nothing.
 */
#include "platform/user_dirs.h"

#include "core/xdg_home.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace tsl::platform {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absolute_env(const char *name) {
  const char *value = std::getenv(name);
  // An empty value fails here too, as its first character is the terminating NUL.
  if (value && value[0] == '/')
    return fs::path(value);
  return std::nullopt;
}

// A value of the file: "$HOME/…" or an absolute path, in double quotes, with backslash escapes.
std::optional<fs::path> folder_value(std::string_view quoted, const std::optional<fs::path> &home) {
  if (quoted.size() < 2 || quoted.front() != '"')
    return std::nullopt;
  std::string text;
  for (size_t i = 1; i < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '"')
      break;
    // The character after a backslash is taken literally, so an escaped quote does not end the
    // value.
    if (c == '\\' && i + 1 < quoted.size())
      c = quoted[++i];
    text += c;
  }
  if (text == "$HOME" || text.starts_with("$HOME/")) {
    if (!home)
      return std::nullopt;
    // Five or six characters are "$HOME" or "$HOME/", the home folder itself; "$HOME/Downloads"
    // appends "Downloads".
    return text.size() <= 6 ? *home : *home / text.substr(6);
  }
  if (text.starts_with("/"))
    return fs::path(text);
  return std::nullopt;
}

std::optional<fs::path> configured_download_dir(const std::optional<fs::path> &home) {
  auto config = xdg_home(XdgHome::Config);
  if (!config)
    return std::nullopt;
  std::ifstream in(*config / "user-dirs.dirs");
  // Only a usable value replaces an earlier one, so a malformed later line leaves it in place.
  std::optional<fs::path> found;
  for (std::string line; std::getline(in, line);) {
    const std::string_view key = "XDG_DOWNLOAD_DIR=";
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
      continue;
    // The last line that names the folder counts.
    if (auto value = folder_value(std::string_view(line).substr(start + key.size()), home))
      found = value;
  }
  return found;
}

} // namespace

Result<fs::path> download_directory() {
  auto home = absolute_env("HOME");
  std::error_code ec;
  // The error_code overload makes a failed check count as no folder instead of throwing.
  if (auto dir = configured_download_dir(home); dir && fs::is_directory(*dir, ec))
    return *dir;
  if (home)
    return *home;
  return fail("unknown path");
}

fs::path unused_file_name(const fs::path &dir, std::string_view suggested) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole text.
  std::string name(suggested.substr(suggested.find_last_of('/') + 1));
  if (name.empty() || name == "." || name == "..")
    name = "download";
  const size_t dot = name.find_last_of('.');
  // A leading dot starts a hidden name, not an extension.
  const bool has_extension = dot != std::string::npos && dot > 0;
  // Only the last dot splits: "a.tar.gz" becomes "a.tar (1).gz".
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : "";
  // A folder that cannot be read ends the search: the writer then reports the real error.
  auto taken = [](const fs::path &p) {
    std::error_code ec;
    // The link itself is examined, so a dangling symlink still counts as taken.
    auto type = fs::symlink_status(p, ec).type();
    return type != fs::file_type::not_found && type != fs::file_type::none;
  };
  fs::path candidate = dir / name;
  for (unsigned n = 1; taken(candidate); ++n) {
    std::string numbered = stem;
    numbered.append(" (").append(std::to_string(n)).append(")").append(extension);
    candidate = dir / numbered;
  }
  return candidate;
}

} // namespace tsl::platform
