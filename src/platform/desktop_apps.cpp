/*
 * Finds desktop applications through GIO and starts them on a URL or a file. The lookups copy what
 * they need out of GIO's objects into plain DesktopApp values, so nothing returned depends on a
 * GIO reference. The three open functions differ only in how they choose the handler: by scheme,
 * by content type or by desktop id. All of them end in launch, which for a desktop entry prepares
 * the child before exec and hands its pid to reap_detached on the caller's io context.
 */
#include "platform/desktop_apps.h"

#include "platform/process.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tsl::platform {

namespace {

// Takes over the reference a GIO call returned and releases it at the end of the scope; null is
// allowed. It must not be copied, as each copy would release the same reference.
template <class T> struct Ref {
  T *p;
  ~Ref() {
    if (p)
      g_object_unref(p);
  }
};

DesktopApp describe(GAppInfo *info) {
  DesktopApp app;
  if (const char *id = g_app_info_get_id(info))
    app.id = id;
  // GIO names an entry without Name= "Unnamed"; we want to know that it has none.
  if (G_IS_DESKTOP_APP_INFO(info)) {
    if (gchar *name = g_desktop_app_info_get_locale_string(G_DESKTOP_APP_INFO(info), "Name")) {
      app.name = name;
      g_free(name);
    }
  } else if (const char *name = g_app_info_get_name(info)) {
    app.name = name;
  }
  if (const char *exec = g_app_info_get_commandline(info))
    app.exec = strip_field_codes(exec);
  return app;
}

bool handles_http(GAppInfo *info) {
  const char *const *types = g_app_info_get_supported_types(info);
  for (; types && *types; ++types)
    if (std::strcmp(*types, "x-scheme-handler/http") == 0)
      return true;
  return false;
}

bool is_web_browser(GAppInfo *info) {
  if (!G_IS_DESKTOP_APP_INFO(info))
    return false;
  const char *categories = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(info));
  if (!categories)
    return false;
  // Whole parts are compared, so a longer category that merely contains the word does not count.
  // "Network;WebBrowser;" splits into "Network", "WebBrowser" and an empty part, which matches
  // nothing.
  gchar **parts = g_strsplit(categories, ";", -1);
  bool found = false;
  for (gchar **p = parts; *p; ++p)
    found = found || std::strcmp(*p, "WebBrowser") == 0;
  g_strfreev(parts);
  return found;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void child_setup(gpointer) {
  // An ignored signal stays ignored across exec, so the default is put back for the started
  // program.
  std::signal(SIGPIPE, SIG_DFL);
  // A session of its own detaches the program from our controlling terminal and its signals.
  setsid();
  restore_descriptor_limit();
}

struct Launch {
  asio::io_context *io;
};

void on_pid(GDesktopAppInfo *, GPid pid, gpointer data) {
  reap_detached(*static_cast<Launch *>(data)->io, pid);
}

Result<void> launch(asio::io_context &io, GAppInfo *info, const std::string &uri) {
  // A one-element list on the stack: it borrows the text of uri, so nothing is to be freed.
  GList uris{const_cast<char *>(uri.c_str()), nullptr, nullptr};
  GError *error = nullptr;
  gboolean ok;
  if (G_IS_DESKTOP_APP_INFO(info)) {
    // May live on the stack because on_pid is called during the launch call, not after it.
    Launch data{&io};
    // Without DO_NOT_REAP GLib would leave the child to a main loop we may not run.
    ok = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(info), &uris, nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), child_setup,
        nullptr, on_pid, &data, &error);
  } else {
    ok = g_app_info_launch_uris(info, &uris, nullptr, &error);
  }
  if (!ok) {
    // The message belongs to the GError, so it is copied before the error is cleared.
    std::string text = error ? error->message : "the handler could not be started";
    g_clear_error(&error);
    return fail(text);
  }
  return {};
}

} // namespace

// Works in two passes: the first drops each "%" with the character after it, the second tidies
// blanks. "app %i --new %u" becomes "app  --new " and then "app --new"; a lone "%" at the very end
// is kept.
std::string strip_field_codes(const std::string &exec) {
  std::string out;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] != '%' || i + 1 == exec.size()) {
      out += exec[i];
      continue;
    }
    char code = exec[++i];
    if (code == '%')
      out += '%';
    // every other code expands to nothing here
  }
  // Removing a code can leave a doubled or trailing blank.
  std::string tidy;
  for (char c : out)
    if (!(c == ' ' && (tidy.empty() || tidy.back() == ' ')))
      tidy += c;
  while (!tidy.empty() && tidy.back() == ' ')
    tidy.pop_back();
  return tidy;
}

// An entry that meets both conditions is still listed once. The list and its references are freed
// only after describe has copied the strings.
std::vector<DesktopApp> browser_apps() {
  std::vector<DesktopApp> out;
  GList *all = g_app_info_get_all();
  for (GList *l = all; l; l = l->next) {
    auto *info = static_cast<GAppInfo *>(l->data);
    // GIO already leaves out entries whose program is missing; one without Exec= starts nothing.
    if (handles_http(info) || is_web_browser(info)) {
      auto app = describe(info);
      if (!app.exec.empty())
        out.push_back(std::move(app));
    }
  }
  g_list_free_full(all, g_object_unref);
  return out;
}

std::optional<DesktopApp> default_scheme_handler(const std::string &scheme) {
  Ref<GAppInfo> info{g_app_info_get_default_for_uri_scheme(scheme.c_str())};
  if (!info.p)
    return std::nullopt;
  return describe(info.p);
}

Result<void> open_uri_with_app(asio::io_context &io, const std::string &id,
                               const std::string &uri) {
  Ref<GDesktopAppInfo> info{g_desktop_app_info_new(id.c_str())};
  if (!info.p)
    return fail("no desktop entry " + id);
  return launch(io, G_APP_INFO(info.p), uri);
}

Result<void> open_uri_with_default(asio::io_context &io, const std::string &uri) {
  // Null when the text has no scheme, as with "example.org", which is then refused rather than
  // guessed at.
  gchar *scheme = g_uri_parse_scheme(uri.c_str());
  if (!scheme)
    return fail("not an absolute URL: " + uri);
  Ref<GAppInfo> info{g_app_info_get_default_for_uri_scheme(scheme)};
  // Copied before the free, since the error text below still names the scheme.
  std::string scheme_text = scheme;
  g_free(scheme);
  if (!info.p)
    return fail("no application handles URLs of the scheme " + scheme_text);
  return launch(io, info.p, uri);
}

Result<void> open_path_with_default(asio::io_context &io, const std::string &path) {
  Ref<GFile> file{g_file_new_for_path(path.c_str())};
  GError *error = nullptr;
  Ref<GFileInfo> file_info{g_file_query_info(file.p, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                             G_FILE_QUERY_INFO_NONE, nullptr, &error)};
  if (!file_info.p) {
    std::string text = error ? error->message : "the file cannot be read";
    g_clear_error(&error);
    return fail(text);
  }
  // Points into file_info, which therefore has to outlive the lookup and the error text.
  const char *type = g_file_info_get_content_type(file_info.p);
  // FALSE also accepts handlers that take only local paths, not URIs.
  Ref<GAppInfo> info{type ? g_app_info_get_default_for_type(type, FALSE) : nullptr};
  if (!info.p)
    return fail(std::string("no application is registered for files of the type ") +
                (type ? type : "unknown"));
  gchar *uri = g_file_get_uri(file.p);
  std::string uri_text = uri;
  g_free(uri);
  return launch(io, info.p, uri_text);
}

} // namespace tsl::platform
