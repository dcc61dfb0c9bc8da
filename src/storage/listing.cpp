/*
 * Lists the record files of a directory and formats paths for log lines. The listing doubles as a
 * cleanup, since names that are not records are offered to remove_if_stale on the way.
 */
#include "storage/listing.h"

#include "platform/utf8.h"
#include "storage/file_io.h"
#include "storage/temporary_files.h"

#include <cstdio>
#include <dirent.h>

namespace tsl::storage {

bool has_json_extension(std::string_view name) {
  auto dot = name.rfind('.');
  // "a.json" passes, ".json" fails because its only dot is at 0, and "a.JSON" fails because case
  // counts.
  if (dot == std::string_view::npos || dot == 0)
    return false;
  return name.substr(dot + 1) == "json";
}

std::vector<std::filesystem::path> json_entries(const std::filesystem::path &dir) {
  std::vector<std::filesystem::path> out;
  DIR *d = ::opendir(dir.c_str());
  if (!d)
    return out;
  while (const dirent *entry = ::readdir(d)) {
    std::string_view name = entry->d_name;
    if (has_json_extension(name))
      out.push_back(dir / std::string(name));
    else
      remove_if_stale(::dirfd(d), entry->d_name);
  }
  ::closedir(d);
  return out;
}

std::string quoted_path(const std::filesystem::path &path) {
  std::string text = platform::utf8_lossy(path.native());
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        char buf[12];
        std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
        out += buf;
      } else {
        out += c;
      }
    }
  }
  return out + "\"";
}

} // namespace tsl::storage
