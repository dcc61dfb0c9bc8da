/*
 * Converts usage statistics between JSON and records, and makes the fresh record used when there
 * is nothing to read. The StatsData table nests the other two: its list and app members are read
 * and written through their own overloads. Reading and writing leave lastUpdated as it is; only
 * new_stats_data stamps it.
 */
#include "records/stats.h"

#include "records/now_iso8601.h"

namespace tsl::records {

namespace {

constexpr Field<WidgetStats> widget_stats_fields[] = {
    field<&WidgetStats::widgetId>("widgetId"),   field<&WidgetStats::start>("start"),
    field<&WidgetStats::last>("last"),           field<&WidgetStats::nb>("nb"),
    field<&WidgetStats::nbMonitor>("nbMonitor"),
};

constexpr Field<AppStats> app_stats_fields[] = {
    field<&AppStats::nbLaunch>("nbLaunch"),
    field<&AppStats::nbMaximize>("nbMaximize"),
};

// Only app may be absent, and only from an object: in the array form it sits before required
// members, so all four elements must be there.
constexpr Field<StatsData> stats_fields[] = {
    field<&StatsData::widgets>("widgets"),
    defaulted_field<&StatsData::app>("app"),
    field<&StatsData::version>("version"),
    field<&StatsData::lastUpdated>("lastUpdated"),
};

} // namespace

// The member initialisers supply the rest; without the stamp lastUpdated would be an empty text.
StatsData new_stats_data() {
  StatsData data;
  data.lastUpdated = now_iso8601();
  return data;
}

Result<void> read_value(WidgetStats &out, const Value &v) {
  return read_record<WidgetStats>(out, v, widget_stats_fields, "WidgetStats");
}
Result<void> read_value(AppStats &out, const Value &v) {
  return read_record<AppStats>(out, v, app_stats_fields, "AppStats");
}
Result<void> read_value(StatsData &out, const Value &v) {
  return read_record<StatsData>(out, v, stats_fields, "StatsData");
}
void write_value(Writer &w, const WidgetStats &stats) {
  write_record<WidgetStats>(w, stats, widget_stats_fields);
}
void write_value(Writer &w, const AppStats &stats) {
  write_record<AppStats>(w, stats, app_stats_fields);
}
void write_value(Writer &w, const StatsData &stats) {
  write_record<StatsData>(w, stats, stats_fields);
}

// Starts from a plain StatsData, not new_stats_data, so a missing lastUpdated is a fault and is
// not filled with the current time.
Result<StatsData> stats_data_from_value(const Value &v) { return from_value<StatsData>(v); }

Result<StatsData> read_stats_data(std::string_view text) {
  return read_text<StatsData>(text, stats_data_from_value);
}

std::string write_stats_data_pretty(const StatsData &stats) {
  return write_text(stats, Writer::Style::Pretty);
}

std::string write_stats_data_compact(const StatsData &stats) {
  return write_text(stats, Writer::Style::Compact);
}

} // namespace tsl::records
