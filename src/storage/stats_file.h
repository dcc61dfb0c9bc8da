// The statistics file and the native count of one widget run.
#pragma once

#include "core/app.h"
#include "core/result.h"
#include "records/stats.h"

#include <string_view>

namespace tsl::storage {

// The stored statistics; new data when there is no file (nothing is written).
Result<records::StatsData> read_stats(const App &app);
Result<void> write_stats(const App &app, const records::StatsData &stats);

// Counts one click (or one monitoring run) of the widget in the file. A counter already at
// 4294967295 stays there rather than wrapping to 0.
Result<void> increment_widget_click(const App &app, std::string_view widget_id, bool is_monitoring);

} // namespace tsl::storage
