// Feeds arbitrary bytes to every record file reader. Whatever reads must write out and read back
// to an equal record in both layouts, and must read the same as a command argument.
#include "records/preferences.h"
#include "records/stats.h"
#include "records/theme.h"
#include "records/widget_template.h"
#include "records/workspace.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace tsl;
using namespace tsl::records;

template <class T>
void check(std::string_view text, Result<T> (*read)(std::string_view),
           Result<T> (*from_value)(const json::Value &)) {
  auto record = read(text);
  if (!record)
    return;
  auto argument = json::parse(text, json::Mode::Arguments);
  if (!argument)
    std::abort();
  auto as_argument = from_value(*argument);
  if (!as_argument || !(*as_argument == *record))
    std::abort();
  for (auto style : {Writer::Style::Pretty, Writer::Style::Compact}) {
    std::string out = write_text(*record, style);
    auto back = read(out);
    if (!back || !(*back == *record))
      std::abort();
    if (write_text(*back, style) != out)
      std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);
  check<Workspace>(text, read_workspace, workspace_from_value);
  check<WidgetTemplate>(text, read_widget_template, widget_template_from_value);
  check<WidgetAction>(text, read_widget_action, widget_action_from_value);
  check<std::vector<Theme>>(text, read_themes, themes_from_value);
  check<UserPreferences>(text, read_user_preferences, preferences_from_value);
  check<StatsData>(text, read_stats_data, stats_data_from_value);
  return 0;
}
