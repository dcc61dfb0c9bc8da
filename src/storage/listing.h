// Reading every record file of a directory: the entries whose extension is exactly "json".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::storage {

// The part after the last "." is "json"; a name whose only "." is its first has no extension.
bool has_json_extension(std::string_view file_name);

// The directory joined with each such entry's name, in the listing's order; empty when the
// directory cannot be listed. Entries are not examined further: a directory named x.json counts.
// Temporary files that killed saves left behind are removed on the way.
std::vector<std::filesystem::path> json_entries(const std::filesystem::path &dir);

// A path for diagnostic lines: quoted, with quotes, backslashes and control characters escaped
// and non-Unicode parts replaced by U+FFFD.
std::string quoted_path(const std::filesystem::path &path);

} // namespace tsl::storage
