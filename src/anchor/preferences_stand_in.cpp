/*
 * Loads and saves the anchor settings in preferences.json in the app's data directory.
 * load_preferences keeps the whole parsed object in document beside the typed anchor fields, and
 * write_preferences puts the fields back into that object and rewrites the file. Callers must
 * therefore load, change and write the same UserPreferences: a fresh one would drop the other
 * stored members.
 */
#include "anchor/preferences_stand_in.h"

#include "json/reader.h"
#include "json/writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace tsl::records {

// Any text other than the three tested, such as "Left" with a capital, means the top edge. The
// numbers pass through unchecked.
AnchorGeometry parse_anchor_edge(const AnchorPreferences &anchor) {
  AnchorEdge edge = AnchorEdge::Top;
  if (anchor.edge == "left")
    edge = AnchorEdge::Left;
  else if (anchor.edge == "right")
    edge = AnchorEdge::Right;
  else if (anchor.edge == "bottom")
    edge = AnchorEdge::Bottom;
  return {anchor.positionPercent, anchor.width, anchor.height, edge};
}

} // namespace tsl::records

namespace tsl::storage {

namespace {

using records::UserPreferences;

// Also creates the directory, so even a load can fail when it cannot be made.
Result<std::filesystem::path> preferences_file(const App &app) {
  auto dir = app.data_dir();
  if (!dir)
    return fail("Failed to get app data directory: " + dir.error());
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec)
    return fail("Failed to create app data directory: " + ec.message());
  return *dir / "preferences.json";
}

// An absent key keeps the value already in out and counts as success; a wrong type gives false.
// The chain stops at the first false, so out may then be half filled and the caller must discard
// it.
bool read_anchor(records::AnchorPreferences &out, const json::Value &v) {
  if (!v.is_object())
    return false;
  auto flag = [&](const char *key, bool &to) {
    const json::Value *m = v.find(key);
    if (!m)
      return true;
    if (!m->is_bool())
      return false;
    to = m->as_bool();
    return true;
  };
  auto text = [&](const char *key, std::string &to) {
    const json::Value *m = v.find(key);
    if (!m)
      return true;
    if (!m->is_string())
      return false;
    to = m->as_string();
    return true;
  };
  auto number = [&](const char *key, double &to) {
    const json::Value *m = v.find(key);
    if (!m)
      return true;
    if (!m->is_number())
      return false;
    to = m->as_double();
    return true;
  };
  return flag("show", out.show) && text("edge", out.edge) &&
         number("positionPercent", out.positionPercent) && text("color", out.color) &&
         number("width", out.width) && number("height", out.height);
}

Result<std::string> read_whole_file(const std::filesystem::path &file) {
  auto os_error = [] {
    // Copied first, because building the message could change errno.
    int e = errno;
    return fail(std::string(std::strerror(e)) + " (os error " + std::to_string(e) + ")");
  };
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return os_error();
  std::string out;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // The error is built before the close, which may overwrite errno.
      auto e = os_error();
      ::close(fd);
      return e;
    }
    if (n == 0)
      break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// An existing key is replaced in place, which keeps the order of the members; a new key goes to
// the end.
void set_member(json::Value &object, const std::string &key, json::Value value) {
  for (auto &m : object.as_object())
    if (m.key == key) {
      m.value = std::move(value);
      return;
    }
  object.as_object().push_back({key, std::move(value), {}});
}

} // namespace

Result<UserPreferences> load_preferences(const App &app) {
  auto file = preferences_file(app);
  if (!file)
    return std::move(file).take_error();
  std::error_code ec;
  if (!std::filesystem::exists(*file, ec))
    return UserPreferences{};
  auto text = read_whole_file(*file);
  if (!text)
    return fail("Failed to read preferences file: " + text.error());
  auto doc = json::parse(*text);
  UserPreferences out;
  // out.document is still an empty object here, so a later write stores the anchor member alone.
  if (!doc || !doc->is_object())
    return out;
  // One member of the wrong type rejects the whole anchor. A fresh value is returned so that
  // half-read fields do not escape.
  if (const json::Value *anchor = doc->find("anchor"); anchor && !read_anchor(out.anchor, *anchor))
    return UserPreferences{};
  out.document = std::move(doc).value();
  return out;
}

Result<void> write_preferences(const App &app, UserPreferences preferences) {
  auto file = preferences_file(app);
  if (!file)
    return std::move(file).take_error();
  const auto &a = preferences.anchor;
  json::Value anchor = json::Value::object();
  set_member(anchor, "show", json::Value::boolean(a.show));
  set_member(anchor, "edge", json::Value::string(a.edge));
  set_member(anchor, "positionPercent", json::Value::number(a.positionPercent));
  set_member(anchor, "color", json::Value::string(a.color));
  set_member(anchor, "width", json::Value::number(a.width));
  set_member(anchor, "height", json::Value::number(a.height));
  set_member(preferences.document, "anchor", std::move(anchor));
  std::ofstream out(*file, std::ios::binary | std::ios::trunc);
  out << json::write(preferences.document, json::Writer::Style::Pretty);
  // A failed open or write also shows here, because the stream keeps its failed state. Without the
  // flush, an error in the last buffered bytes would be lost in the destructor.
  if (!out.flush())
    return fail(std::string("Failed to write preferences file: ") + std::strerror(errno));
  return {};
}

} // namespace tsl::storage
