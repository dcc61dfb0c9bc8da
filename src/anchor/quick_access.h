// The quick-access windows: created hidden on first use (their page sizes and shows them), then
// hidden and shown again.
#pragma once

#include "core/app.h"
#include "core/result.h"

namespace tsl::anchor {

// Creates the window of the kind at the request's place, hides it when visible, or moves it
// there again and sends the kind's reopen event when hidden. (x, y) in physical pixels.
Result<void> show_quick_access_window(App &app, double x, double y, bool from_anchor);

} // namespace tsl::anchor
