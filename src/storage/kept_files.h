// A record file that cannot be read or parsed is never destroyed: before a save replaces it, it is
// renamed to "<name>.unreadable-<UTC stamp>" beside itself (no listing reads that name) and the
// error stream says so. An earlier kept copy is never overwritten.
#pragma once

#include "core/result.h"
#include "storage/file_io.h"

#include <filesystem>
#include <string>

namespace tsl::storage {

// Renames the file (or whatever stands in its place) aside, giving the cause in the diagnostic
// line; fails with the system's error text when it cannot be renamed.
Result<void> keep_unreadable(const std::filesystem::path &file, const std::string &cause);

// Sets the file aside when it is there but cannot be read as UTF-8 text or parsed by `read` (a
// record reader giving a Result); a missing file or a good record is left alone.
template <class Read>
Result<void> keep_if_unreadable(const std::filesystem::path &file, Read read) {
  if (!path_exists(file))
    return {};
  auto text = read_text_file(file);
  if (!text)
    return keep_unreadable(file, text.error());
  auto record = read(*text);
  if (!record)
    return keep_unreadable(file, record.error());
  return {};
}

// The same for a file whose every UTF-8 text is good.
inline Result<void> keep_if_unreadable(const std::filesystem::path &file) {
  return keep_if_unreadable(file, [](std::string_view) { return Result<void>(); });
}

} // namespace tsl::storage
