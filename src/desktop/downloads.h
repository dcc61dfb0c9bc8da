// Files our pages offer as downloads (a workspace export): saved into the user's download folder
// under the page's suggested name, numbered when the name is taken, never over an existing file.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace tsl::desktop {

// Whether a navigation is the download of data a page of ours made (a blob: of our origin).
bool is_our_download(const char *uri);

// Told, on the GTK thread, of each download's end: the view that started it, the event
// (download_finished_event or download_failed_event) and its payload as JSON text.
using DownloadReport =
    std::function<void(WebKitWebView *view, const char *event, const std::string &payload)>;

// Saves every download of the context as above and reports its end.
void save_downloads(WebKitWebContext *context, DownloadReport report);

} // namespace tsl::desktop
