// The user's own base folders of the XDG rules: data, configuration and cache.
#pragma once

#include "core/result.h"

#include <filesystem>

namespace tsl {

enum class XdgHome { Data, Config, Cache };

// $XDG_DATA_HOME, $XDG_CONFIG_HOME or $XDG_CACHE_HOME when it is absolute, else ~/.local/share,
// ~/.config or ~/.cache when $HOME is absolute; "unknown path" when neither is usable. Read anew
// at every call, as the environment says now.
Result<std::filesystem::path> xdg_home(XdgHome which);

} // namespace tsl
