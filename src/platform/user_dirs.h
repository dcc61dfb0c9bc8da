// The user's download folder as the freedesktop user-dirs file names it, and a file name in it
// that no file holds yet.
#pragma once

#include "core/result.h"

#include <filesystem>
#include <string_view>

namespace tsl::platform {

// XDG_DOWNLOAD_DIR of "user-dirs.dirs" in the configuration home ($XDG_CONFIG_HOME when it is
// absolute, else ~/.config) when it names an existing folder, else the home folder. Read anew at
// every call, as the environment says now; "unknown path" when neither can be found.
Result<std::filesystem::path> download_directory();

// `suggested` (its last path component only; "download" when that is empty) when `dir` has no
// entry of that name, else the first free name with " (1)", " (2)", … before the extension.
std::filesystem::path unused_file_name(const std::filesystem::path &dir,
                                       std::string_view suggested);

} // namespace tsl::platform
