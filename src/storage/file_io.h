// Whole-file reads and writes with the system's error texts (strerror + " (os error N)").
#pragma once

#include "core/result.h"
#include "platform/utf8.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tsl::storage {

// strerror(err) + " (os error " err ")".
std::string os_error_text(int err);

// The whole file as UTF-8 text; a directory or bytes that are not UTF-8 fail.
Result<std::string> read_text_file(const std::filesystem::path &path);

// Replaces the file's whole content. The text goes to a temporary file in the same directory,
// which is flushed to disk and renamed over the old file, so an interrupted save leaves the old
// content whole; the new file keeps the old one's permissions.
Result<void> write_text_file(const std::filesystem::path &path, std::string_view text);

// Whether the status of the path can be read (following links).
bool path_exists(const std::filesystem::path &path);

// Removes a file; never a directory.
Result<void> remove_file(const std::filesystem::path &path);

// A path as an answer text: its bytes with non-Unicode parts replaced by U+FFFD.
inline std::string path_text(const std::filesystem::path &path) {
  return platform::utf8_lossy(path.native());
}

} // namespace tsl::storage
