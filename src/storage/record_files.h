// The one-file-per-record storage shared by workspaces and templates: list, read, save and delete
// files named by the record's id in a record directory.
#pragma once

#include "core/app.h"
#include "core/log.h"
#include "storage/file_io.h"
#include "storage/kept_files.h"
#include "storage/listing.h"
#include "storage/paths.h"
#include "json/value.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tsl::storage {

template <class T> struct RecordKind {
  Result<path> (*dir)(const App &);
  Result<path> (*file)(const App &, std::string_view id);
  Result<T> (*read)(std::string_view text);
  std::string (*write_pretty)(const T &);
  const char *read_prefix;   // "Failed to read workspace file: "
  const char *parse_prefix;  // "Failed to parse workspace: "
  const char *write_prefix;  // "Failed to write workspace file: "
  const char *delete_prefix; // "Failed to delete workspace file: "
  // Whether skipped files are reported on the standard error stream.
  bool report_skipped;
  // The listing order: true when a goes before b; ties keep the listing's order.
  bool (*before)(const T &a, const T &b);
};

template <class T> Result<std::vector<T>> load_records(const App &app, const RecordKind<T> &kind) {
  auto dir = kind.dir(app);
  if (!dir)
    return std::move(dir).take_error();
  std::vector<T> out;
  for (const auto &file : json_entries(*dir)) {
    auto text = read_text_file(file);
    if (!text) {
      if (kind.report_skipped)
        log_line("Impossible de lire le fichier " + quoted_path(file) + ": " + text.error());
      continue;
    }
    auto record = kind.read(*text);
    if (!record) {
      if (kind.report_skipped)
        log_line("Erreur parse JSON for " + quoted_path(file) + ": " + record.error());
      continue;
    }
    out.push_back(std::move(record).value());
  }
  std::stable_sort(out.begin(), out.end(), kind.before);
  return out;
}

template <class T>
Result<T> load_record(const App &app, const RecordKind<T> &kind, std::string_view id) {
  auto file = kind.file(app, id);
  if (!file)
    return std::move(file).take_error();
  auto text = read_text_file(*file);
  if (!text)
    return fail(kind.read_prefix + text.error());
  auto record = kind.read(*text);
  if (!record)
    return fail(kind.parse_prefix + record.error());
  return record;
}

template <class T>
Result<void> save_record(const App &app, const RecordKind<T> &kind, const T &record) {
  auto file = kind.file(app, record.id);
  if (!file)
    return std::move(file).take_error();
  auto kept = keep_if_unreadable(*file, kind.read);
  if (!kept)
    return fail(kind.write_prefix + kept.error());
  // Writing a record cannot fail, so the serialize failure text never arises.
  auto written = write_text_file(*file, kind.write_pretty(record));
  if (!written)
    return fail(kind.write_prefix + written.error());
  return {};
}

template <class T>
Result<void> delete_record(const App &app, const RecordKind<T> &kind, std::string_view id) {
  auto file = kind.file(app, id);
  if (!file)
    return std::move(file).take_error();
  if (!path_exists(*file))
    return {};
  auto removed = remove_file(*file);
  if (!removed)
    return fail(kind.delete_prefix + removed.error());
  return {};
}

} // namespace tsl::storage
