#include "storage/kept_files.h"

#include "core/log.h"
#include "storage/listing.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>

namespace tsl::storage {

namespace {

std::string utc_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// The name cut short enough for the suffix, between characters, so a name that was as long as
// names can be still has a kept copy.
std::string kept_name(const std::string &name, const std::string &suffix) {
  std::size_t room = NAME_MAX > suffix.size() ? NAME_MAX - suffix.size() : 0;
  if (name.size() <= room)
    return name + suffix;
  while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80)
    --room;
  return name.substr(0, room) + suffix;
}

// Renames without ever replacing what stands at the new name.
int rename_no_replace(const std::filesystem::path &from, const std::filesystem::path &to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL)
    return errno;
  // A file system without that flag: look first, then rename.
  if (path_exists(to))
    return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

Result<void> keep_unreadable(const std::filesystem::path &file, const std::string &cause) {
  const std::string stamp = ".unreadable-" + utc_stamp();
  const std::string name = file.filename().native();
  for (int n = 1; n <= 1000; ++n) {
    auto kept =
        file.parent_path() / kept_name(name, n == 1 ? stamp : stamp + "-" + std::to_string(n));
    int err = rename_no_replace(file, kept);
    if (err == EEXIST)
      continue;
    if (err != 0)
      return fail(os_error_text(err));
    log_line("Kept the unreadable file " + quoted_path(file) + " as " + quoted_path(kept) +
             " before replacing it: " + cause);
    return {};
  }
  return fail(os_error_text(EEXIST));
}

} // namespace tsl::storage
