// Our page scheme, tessaline://localhost/…, answered from the embedded table.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tsl::desktop {

inline constexpr const char *page_scheme = "tessaline";
inline constexpr const char *page_origin = "tessaline://localhost";

void register_page_scheme(WebKitWebContext *context);

// Whether a view's address is one of our pages.
bool is_our_page(const char *uri);

// Adds a script run at the start of each document of ours in the manager's views, in the top
// frame only; pages off our scheme never get it.
void add_page_start_script(WebKitUserContentManager *manager, const std::string &source);

} // namespace tsl::desktop
