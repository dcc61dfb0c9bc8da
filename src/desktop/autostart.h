// Launch at login: an XDG autostart entry "<name>.desktop" in $XDG_CONFIG_HOME/autostart (else
// ~/.config/autostart) whose Exec runs our executable with the registered arguments.
#pragma once

#include "core/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tsl::desktop {

class Autostart {
public:
  Autostart(std::string name, std::filesystem::path executable, std::vector<std::string> args)
      : m_name(std::move(name)), m_executable(std::move(executable)), m_args(std::move(args)) {}

  Result<void> enable() const;
  Result<void> disable() const; // no entry is not an error
  Result<bool> is_enabled() const;

  Result<std::filesystem::path> entry_path() const;
  // The whole desktop entry as enable writes it.
  std::string entry_text() const;

private:
  std::string m_name;
  std::filesystem::path m_executable;
  std::vector<std::string> m_args;
};

// One argument quoted for an Exec line: the desktop-entry quoting, then the escapes of the
// key file's string values, with each '%' doubled.
std::string exec_quote(const std::string &arg);

} // namespace tsl::desktop
