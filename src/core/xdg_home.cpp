#include "core/xdg_home.h"

#include <cstdlib>

namespace tsl {

Result<std::filesystem::path> xdg_home(XdgHome which) {
  struct Row {
    const char *variable, *under_home;
  };
  static constexpr Row rows[] = {{"XDG_DATA_HOME", ".local/share"},
                                 {"XDG_CONFIG_HOME", ".config"},
                                 {"XDG_CACHE_HOME", ".cache"}};
  const Row &row = rows[static_cast<int>(which)];
  // Relative values are invalid for XDG variables and are ignored, as the XDG rules say.
  const char *value = std::getenv(row.variable);
  if (value && value[0] == '/')
    return std::filesystem::path(value);
  const char *home = std::getenv("HOME");
  if (home && home[0] == '/')
    return std::filesystem::path(home) / row.under_home;
  return fail("unknown path");
}

} // namespace tsl
