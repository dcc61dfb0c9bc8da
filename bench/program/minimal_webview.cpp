// The yardstick: a minimal GTK + WebKitGTK program that loads one page from a custom scheme.
// Prints the time of its first frame and its memory with its web processes.
#include "measure.h"

#include <cstdio>
#include <string>

namespace {

const char page[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Minimal</title>"
    "</head><body><div id=\"app\">Hello</div></body></html>";

void serve(WebKitURISchemeRequest *request, gpointer) {
  GInputStream *stream = g_memory_input_stream_new_from_data(page, sizeof page - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof page - 1, "text/html");
  g_object_unref(stream);
}

} // namespace

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext *context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "minimal", serve, nullptr, nullptr);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget *view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "minimal://localhost/index.html");
  gtk_widget_show_all(window);
  if (!bench::wait_first_frame(WEBKIT_WEB_VIEW(view)))
    return 1;
  std::printf("first_frame_ns=%lld\n", static_cast<long long>(bench::realtime_ns()));
  bench::settle(1500);
  std::printf("pss_kib=%ld\n", bench::pss_tree_kib());
  return 0;
}
