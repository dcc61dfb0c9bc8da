/*
 * Connects WebKit to the embedded pages. Once register_page_scheme has run on a context, WebKit
 * calls serve for each request of the scheme; serve checks the origin, looks the path up and
 * finishes the request with either an error or a full response. The same origin constant bounds
 * both is_our_page and the start script's pattern.
 */
#include "desktop/scheme.h"

#include "desktop/embedded_pages.h"

#include <cstring>
#include <string>

namespace tsl::desktop {

namespace {

void serve(WebKitURISchemeRequest *request, gpointer) {
  const char *uri = webkit_uri_scheme_request_get_uri(request);
  // The scheme is registered whatever the host, so an address with another host also arrives here
  // and is turned down.
  if (!is_our_page(uri)) {
    GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not one of our pages");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // Table keys are plain text, so "%20" must become a space before the lookup. A malformed escape
  // gives null, which is served as "/".
  char *path = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
  auto file = serve_path(path ? path : "/");
  g_free(path);
  if (!file) {
    GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // WebKit may read the stream after this function returns, so the body moves to the heap and is
  // deleted with the last reference to bytes.
  auto *body = new std::string(std::move(file->body));
  GBytes *bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string *>(p); }, body);
  GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse *response =
      webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, file->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", file->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers); // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop only our own references; the stream holds bytes, and the response holds the stream,
  // for as long as WebKit needs them.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

} // namespace

void register_page_scheme(WebKitWebContext *context) {
  webkit_web_context_register_uri_scheme(context, page_scheme, serve, nullptr, nullptr);
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
}

bool is_our_page(const char *uri) {
  static const std::string prefix = std::string(page_origin) + "/";
  return uri && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

void add_page_start_script(WebKitUserContentManager *manager, const std::string &source) {
  static const std::string pattern = std::string(page_origin) + "/*";
  const char *ours[] = {pattern.c_str(), nullptr};
  WebKitUserScript *script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ours, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager keeps its own reference to the script.
  webkit_user_script_unref(script);
}

} // namespace tsl::desktop
