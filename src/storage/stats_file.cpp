/*
 * Keeps the widget statistics in one file and answers the commands that read, replace or count in
 * it. Each change goes through write_stats, which writes the whole file, and
 * increment_widget_click starts from a new read_stats, so no statistics stay in memory between
 * calls. A failed step ends the operation and its error is handed up through the command handler.
 */
#include "storage/stats_file.h"

#include "records/now_iso8601.h"
#include "storage/command_parts.h"
#include "storage/file_io.h"
#include "storage/kept_files.h"
#include "storage/paths.h"

#include <limits>

namespace tsl::storage {

using records::StatsData;

Result<StatsData> read_stats(const App &app) {
  auto file = stats_path(app);
  if (!file)
    return std::move(file).take_error();
  // A missing file is an ordinary first run, but one that exists and cannot be read or parsed is
  // an error, so the two cases stay apart for the caller.
  if (!path_exists(*file))
    return records::new_stats_data();
  auto text = read_text_file(*file);
  if (!text)
    return failed("Failed to read stats file: ", text.error());
  auto stats = records::read_stats_data(*text);
  if (!stats)
    return failed("Failed to parse stats: ", stats.error());
  return stats;
}

Result<void> write_stats(const App &app, const StatsData &stats) {
  auto file = stats_path(app);
  if (!file)
    return std::move(file).take_error();
  // Has to come before the write, which replaces what the file holds; if it fails, nothing is
  // written. It tests with the same reader as read_stats, so both agree on what counts as
  // readable.
  auto kept = keep_if_unreadable(*file, records::read_stats_data);
  if (!kept)
    return failed("Failed to write stats file: ", kept.error());
  auto written = write_text_file(*file, records::write_stats_data_pretty(stats));
  if (!written)
    return failed("Failed to write stats file: ", written.error());
  return {};
}

namespace {

void count_one(uint32_t &counter) {
  if (counter < std::numeric_limits<uint32_t>::max())
    ++counter;
}

} // namespace

Result<void> increment_widget_click(const App &app, std::string_view widget_id,
                                    bool is_monitoring) {
  auto stats = read_stats(app);
  // Stops before anything is written: starting from empty data here would replace the stored
  // counts.
  if (!stats)
    return std::move(stats).take_error();
  std::string now = records::now_iso8601();
  records::WidgetStats *entry = nullptr;
  for (auto &w : stats->widgets) {
    // Should an id occur twice, the first entry takes the count and the other stays as it is.
    if (w.widgetId == widget_id) {
      entry = &w;
      break;
    }
  }
  if (entry) {
    entry->last = now;
    count_one(is_monitoring ? entry->nbMonitor : entry->nb);
  } else {
    // The entry is filled by position and already counts this run: a first click ends in 1, 0 and
    // a first monitoring run in 0, 1.
    stats->widgets.push_back(
        {std::string(widget_id), now, now, is_monitoring ? 0u : 1u, is_monitoring ? 1u : 0u});
  }
  stats->lastUpdated = records::now_iso8601();
  return write_stats(app, *stats);
}

namespace {

using commands::Context;

Result<std::string> load_stats(Context &c) {
  auto stats = read_stats(c.app);
  if (!stats)
    return std::move(stats).take_error();
  return records::write_stats_data_compact(*stats);
}

Result<std::string> save_stats(Context &c) {
  // The argument replaces the stored statistics as a whole; nothing is merged with the file.
  auto stats = c.args.record("stats", records::stats_data_from_value);
  if (!stats)
    return std::move(stats).take_error();
  auto written = write_stats(c.app, *stats);
  if (!written)
    return std::move(written).take_error();
  return null_answer();
}

Result<std::string> increment_widget_click_command(Context &c) {
  auto id = c.args.text("widgetId");
  if (!id)
    return std::move(id).take_error();
  auto monitoring = c.args.boolean("isMonitoring");
  if (!monitoring)
    return std::move(monitoring).take_error();
  auto counted = increment_widget_click(c.app, *id, *monitoring);
  if (!counted)
    return std::move(counted).take_error();
  return null_answer();
}

Result<std::string> get_stats_file_path(Context &c) {
  auto file = stats_path(c.app);
  if (!file)
    return std::move(file).take_error();
  return path_answer(*file);
}

} // namespace

std::vector<commands::Command> stats_commands() {
  using commands::Run;
  return {
      {"load_stats", Run::Sync, load_stats},
      {"save_stats", Run::Sync, save_stats},
      {"increment_widget_click", Run::Sync, increment_widget_click_command},
      {"get_stats_file_path", Run::Sync, get_stats_file_path},
  };
}

} // namespace tsl::storage
