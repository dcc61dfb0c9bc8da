// The web views' own pop-up menu, kept to what belongs in a desktop program's page.
#pragma once

#include <webkit2/webkit2.h>

namespace tsl::desktop {

// Takes the browser's navigation entries (back, forward, stop, reload) out of the view's
// right-click menu, and shows no menu at all when nothing else is left in it: text fields keep
// their cut, copy and paste.
void trim_context_menu(WebKitWebView *view);

} // namespace tsl::desktop
