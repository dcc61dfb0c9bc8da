/*
 * Opens URIs with the system's default handler and shows files in the file manager, blocking the
 * caller while it waits on D-Bus. Both public functions check their input first and end in
 * launch_default, which turns a GError into a failed Result; revealing gets there only when the
 * file manager does not answer.
 */
#include "desktop/opener.h"

#include <gio/gio.h>

#include <filesystem>

namespace tsl::desktop {

namespace {

Result<void> launch_default(const std::string &uri) {
  GError *error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("Failed to open " + uri + ": " + text);
  }
  return {};
}

} // namespace

Result<void> open_url(const AppContext &config, const std::string &url) {
  if (!config.url_in_scope(url))
    return fail("Not allowed to open url " + url);
  return launch_default(url);
}

Result<void> reveal_item_in_dir(const std::string &path) {
  std::error_code ec;
  // Made absolute so that parent_path below names a real folder even for a bare "notes.txt".
  auto absolute = std::filesystem::absolute(path, ec);
  if (ec || !std::filesystem::exists(absolute, ec))
    return fail("Failed to reveal " + path + ": the path does not exist");
  GFile *file = g_file_new_for_path(absolute.c_str());
  char *uri = g_file_get_uri(file);
  g_object_unref(file);
  std::string item_uri = uri;
  g_free(uri);

  // The freedesktop file-manager interface selects the item; without one, open its folder.
  GError *error = nullptr;
  GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus) {
    const char *uris[] = {item_uri.c_str(), nullptr};
    // The call starts no file manager, and an error or 2000 ms without an answer gives a null
    // reply, which leads to the folder fallback.
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr);
    g_object_unref(bus);
    if (reply) {
      g_variant_unref(reply);
      return {};
    }
  }
  g_clear_error(&error);
  GFile *parent = g_file_new_for_path(absolute.parent_path().c_str());
  char *parent_uri = g_file_get_uri(parent);
  g_object_unref(parent);
  auto r = launch_default(parent_uri);
  g_free(parent_uri);
  return r;
}

} // namespace tsl::desktop
