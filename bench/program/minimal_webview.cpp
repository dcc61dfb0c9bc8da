// The yardstick: a bare GTK + WebKitGTK program that loads one static page from a custom scheme,
// the same N boxes (the argument, 20 by default; --after-change is taken and changes nothing) in
// a window of the main window's size, drawn with the program's compositing choice. Prints when its
// window was viewable, showed its first frame and painted the boxes, and its memory with its web
// processes 5 s later.
#include "measure.h"

#include "desktop/render_policy.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string page_of(int count) {
  std::string page =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Minimal</title>"
      "<style>html, body { margin: 0; height: 100%; background: #ffffff; font-family: "
      "-apple-system, BlinkMacSystemFont, \"Segoe UI\", Roboto, Oxygen, Ubuntu, Cantarell, "
      "\"Fira Sans\", \"Droid Sans\", \"Helvetica Neue\", sans-serif; }"
      ".dashboard-container { position: relative; height: 100%; overflow: auto; }"
      ".widget { position: absolute; display: flex; align-items: center; justify-content: "
      "center; width: " +
      std::to_string(bench::box_width) + "px; height: " + std::to_string(bench::box_height) +
      "px; background: " + bench::box_background + "; color: " + bench::box_text +
      "; font-size: " + std::to_string(bench::box_font_px) +
      "px; }</style></head><body><div class=\"dashboard-container\">";
  for (int i = 0; i < count; ++i) {
    auto b = bench::box(i);
    page += "<div class=\"widget\" style=\"left: " + std::to_string(b.x) +
            "px; top: " + std::to_string(b.y) + "px\">" + b.name + "</div>";
  }
  return page + "</div></body></html>";
}

void serve(WebKitURISchemeRequest *request, gpointer page) {
  const auto *text = static_cast<const std::string *>(page);
  GInputStream *stream =
      g_memory_input_stream_new_from_data(text->data(), gssize(text->size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, gint64(text->size()), "text/html");
  g_object_unref(stream);
}

} // namespace

int main(int argc, char **argv) {
  // After a change the page is the same: it keeps nothing from one start to the next.
  bench::Arguments args;
  if (!bench::read_arguments(argc, argv, args))
    return std::fprintf(stderr, "usage: minimal_webview [boxes] [--after-change]\n"), 1;
  const int count = args.count;
  const std::string page = page_of(count);
  // As the program decides it (desktop/application.cpp).
  if (!tsl::desktop::has_gpu_render_node())
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  gtk_init(&argc, &argv);
  WebKitWebContext *context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "minimal", serve,
                                         const_cast<std::string *>(&page), nullptr);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget *view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "minimal://localhost/index.html");
  gtk_widget_show_all(window);
  bench::StartUp times;
  if (!bench::watch_start_up(window, WEBKIT_WEB_VIEW(view), count, times))
    return 1;
  bench::print_start_up(times);
  bench::settle(5000);
  std::printf("pss_kib=%ld\n", bench::pss_tree_kib());
  return 0;
}
