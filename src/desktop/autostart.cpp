/*
 * Switches launch at login on and off by writing or removing one desktop entry in the user's
 * autostart folder. enable(), disable() and is_enabled() each work out the path anew, so the file
 * itself is the only record of the setting. If the configuration home is unknown, they give back
 * that error and touch nothing.
 */
#include "desktop/autostart.h"

#include "core/xdg_home.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tsl::desktop {

namespace {

// Error 13 reads "Permission denied (os error 13)" in an English locale.
std::string os_error(int e) {
  return std::string(std::strerror(e)) + " (os error " + std::to_string(e) + ")";
}

} // namespace

// Two passes, because a reader undoes the key-file escapes first and the quoting second. The
// argument a$b becomes "a\$b" and then "a\\$b"; a lone backslash ends up as four, and 50% as
// "50%%".
std::string exec_quote(const std::string &arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // Key-file escapes on top: backslashes doubled, control characters written out; and a
  // percent sign doubled, as a single one starts a field code.
  std::string out;
  for (char c : quoted) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '%':
      out += "%%";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      out += c;
    }
  }
  return out;
}

Result<std::filesystem::path> Autostart::entry_path() const {
  auto home = xdg_home(XdgHome::Config);
  if (!home)
    return std::move(home).take_error();
  return *home / "autostart" / (m_name + ".desktop");
}

std::string Autostart::entry_text() const {
  std::string exec = exec_quote(m_executable.string());
  for (const auto &arg : m_args)
    exec += " " + exec_quote(arg);
  return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + m_name + "\nComment=" + m_name +
         " startup script\nExec=" + exec + "\nStartupNotify=false\nTerminal=false\n";
}

Result<void> Autostart::enable() const {
  auto path = entry_path();
  if (!path)
    return std::move(path).take_error();
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec)
    return fail("Failed to create the autostart folder: " + ec.message());
  // Written beside the entry and renamed over it, so a session never reads a half-written one. The
  // name ends in .tmp, so a leftover is not taken for an entry.
  auto temp = *path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << entry_text();
    // Flushed here so that a write error shows in the stream's state before the rename.
    out.flush();
    if (!out) {
      // Saved first, as the remove may change errno.
      int e = errno;
      std::filesystem::remove(temp, ec);
      return fail("Failed to write the autostart entry: " + os_error(e));
    }
  }
  std::filesystem::rename(temp, *path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return fail("Failed to write the autostart entry: " + ec.message());
  }
  return {};
}

Result<void> Autostart::disable() const {
  auto path = entry_path();
  if (!path)
    return std::move(path).take_error();
  std::error_code ec;
  // Removing a file that does not exist leaves ec clear, so disabling twice succeeds.
  std::filesystem::remove(*path, ec);
  if (ec)
    return fail("Failed to remove the autostart entry: " + ec.message());
  return {};
}

Result<bool> Autostart::is_enabled() const {
  auto path = entry_path();
  if (!path)
    return std::move(path).take_error();
  std::error_code ec;
  // An entry that is missing or cannot be examined counts as not enabled; with ec passed, the call
  // gives false and does not throw.
  return std::filesystem::is_regular_file(*path, ec);
}

} // namespace tsl::desktop
