// The theme files read as the theme commands read them: the stored custom themes and the id of
// the active theme. The program reads them before the main page does, for its first colours.
#pragma once

#include "core/app.h"
#include "core/result.h"
#include "records/theme.h"

#include <string>
#include <vector>

namespace tsl::storage {

// The themes of "themes.json"; none while the file does not exist.
Result<std::vector<records::Theme>> read_stored_themes(const App &app);

// The id in "active-theme.txt" without the white space around it; "theme-light" while the file
// does not exist.
Result<std::string> read_active_theme_id(const App &app);

} // namespace tsl::storage
