// Our page scheme, tessaline://localhost/…, answered from the embedded table.
#pragma once

#include <webkit2/webkit2.h>

namespace tsl::desktop {

inline constexpr const char *page_scheme = "tessaline";
inline constexpr const char *page_origin = "tessaline://localhost";

void register_page_scheme(WebKitWebContext *context);

// Whether a view's address is one of our pages.
bool is_our_page(const char *uri);

} // namespace tsl::desktop
