/*
 * Saves what pages download into the user's download folder and reports the end of each download
 * once. save_downloads hooks the web context; started then hangs a Download record on each new
 * download, and the handlers connected there share it. WebKit emits "finished" after "failed" as
 * well, so a failure is only noted in the record and finished does the reporting.
 */
#include "desktop/downloads.h"

#include "desktop/bridge_script.h"
#include "desktop/scheme.h"
#include "platform/user_dirs.h"
#include "json/writer.h"

#include <cstring>
#include <memory>

namespace tsl::desktop {

namespace {

struct Download {
  std::shared_ptr<DownloadReport> report;
  std::string error; // set by a failure, reported at the end
  bool failed = false;
};

Download *state_of(WebKitDownload *download) {
  return static_cast<Download *>(g_object_get_data(G_OBJECT(download), "tessaline-download"));
}

gboolean decide_destination(WebKitDownload *download, const char *suggested, gpointer) {
  auto dir = platform::download_directory();
  if (!dir) {
    auto *state = state_of(download);
    // Set before the cancel, which makes WebKit emit "failed" with its own message; failed() then
    // sees the flag and leaves this reason in place.
    state->failed = true;
    state->error = dir.error();
    webkit_download_cancel(download);
    return TRUE;
  }
  // WebKit refuses to write over a file that appears in the meantime: nothing is lost.
  webkit_download_set_allow_overwrite(download, FALSE);
  auto path = platform::unused_file_name(*dir, suggested ? suggested : "");
  webkit_download_set_destination(download, path.c_str());
  return TRUE;
}

void failed(WebKitDownload *download, GError *error, gpointer) {
  auto *state = state_of(download);
  if (state->failed)
    return; // the cancel of our own refusal; its reason is already kept
  state->failed = true;
  state->error = error && error->message ? error->message : "the download failed";
}

void finished(WebKitDownload *download, gpointer) {
  auto *state = state_of(download);
  WebKitWebView *view = webkit_download_get_web_view(download);
  const char *destination = webkit_download_get_destination(download);
  if (state->failed)
    (*state->report)(view, download_failed_event, json::quote(state->error));
  else
    (*state->report)(view, download_finished_event, json::quote(destination ? destination : ""));
}

void started(WebKitWebContext *, WebKitDownload *download, gpointer data) {
  auto *state = new Download;
  // Copies the shared pointer, so a running download keeps the callback alive even if the signal
  // connection and its holder are gone.
  state->report = *static_cast<std::shared_ptr<DownloadReport> *>(data);
  // The download owns the record from here on and deletes it when it is finalized itself.
  g_object_set_data_full(G_OBJECT(download), "tessaline-download", state,
                         [](gpointer p) { delete static_cast<Download *>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(finished), nullptr);
}

} // namespace

bool is_our_download(const char *uri) {
  // The closing slash ends the origin, so a longer origin that merely begins with ours does not
  // match.
  static const std::string prefix = std::string("blob:") + page_origin + "/";
  return uri && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

void save_downloads(WebKitWebContext *context, DownloadReport report) {
  // Lives on the heap because the connection outlasts this call; the closure's destroy notifier
  // deletes it when the handler is disconnected or the context goes.
  auto *held =
      new std::shared_ptr<DownloadReport>(std::make_shared<DownloadReport>(std::move(report)));
  g_signal_connect_data(
      context, "download-started", G_CALLBACK(started), held,
      [](gpointer p, GClosure *) { delete static_cast<std::shared_ptr<DownloadReport> *>(p); },
      GConnectFlags(0));
}

} // namespace tsl::desktop
