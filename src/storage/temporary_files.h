// The temporary file a save writes before renaming it over the record: "." + the record's stem
// (shortened as needed) + "." + pid + "." + counter + ".tmp" in the same folder. The pid tells
// whose it is, so what a save killed part-way left behind can be removed once its process is gone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tsl::storage {

// No longer than the target's name (the stem gives way, cut between characters), so it fits
// wherever the target fits; only a name too short to hold even the pid and counter gets a longer
// one, which fits all the same. Never ends in ".json", so no listing takes it for a record.
std::string temporary_file_name(std::string_view target_name, pid_t pid,
                                unsigned long long counter);

// The pid in a name of that form, or nullopt for any other name.
std::optional<pid_t> temporary_file_owner(std::string_view name);

// Removes the entry when it is a temporary file whose process no longer runs; a live process's
// (another instance's save in progress) is never touched.
void remove_if_stale(int dir_fd, const char *name);
// The same for every entry of the folder.
void remove_stale_temporary_files(const std::filesystem::path &dir);

} // namespace tsl::storage
