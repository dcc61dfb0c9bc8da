// Usage statistics: per-widget click and monitoring counts and the application's own counters.
#pragma once

#include "records/fields.h"

#include <string>
#include <vector>

namespace tsl::records {

struct WidgetStats {
  std::string widgetId;
  std::string start;
  std::string last;
  uint32_t nb = 0;
  uint32_t nbMonitor = 0;
  bool operator==(const WidgetStats &) const = default;
};

struct AppStats {
  uint32_t nbLaunch = 0;
  uint32_t nbMaximize = 0;
  bool operator==(const AppStats &) const = default;
};

struct StatsData {
  std::vector<WidgetStats> widgets;
  AppStats app; // absent in a file: both counters 0
  uint32_t version = 1;
  std::string lastUpdated;
  bool operator==(const StatsData &) const = default;
};

// What a missing file reads as: no widgets, counters 0, version 1, stamped now.
StatsData new_stats_data();

Result<void> read_value(WidgetStats &out, const Value &v);
Result<void> read_value(AppStats &out, const Value &v);
Result<void> read_value(StatsData &out, const Value &v);
void write_value(Writer &w, const WidgetStats &stats);
void write_value(Writer &w, const AppStats &stats);
void write_value(Writer &w, const StatsData &stats);

Result<StatsData> read_stats_data(std::string_view text);
Result<StatsData> stats_data_from_value(const Value &v);
std::string write_stats_data_pretty(const StatsData &stats);
std::string write_stats_data_compact(const StatsData &stats);

} // namespace tsl::records
