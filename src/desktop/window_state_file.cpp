/*
 * Turns a JSON object of window records into a map by label and back, and tests a saved position
 * against the monitors. Reading passes the text through parse_states and each member through
 * state_of, and drops what does not fit without reporting an error. Writing builds the whole text
 * in memory before it touches the disk. parse_states also serves as the readability test before an
 * overwrite, so both paths agree on what counts as a usable file.
 */
#include "desktop/window_state_file.h"

#include "storage/file_io.h"
#include "storage/kept_files.h"
#include "json/reader.h"
#include "json/writer.h"

#include <cerrno>
#include <fstream>
#include <limits>
#include <optional>

namespace tsl::desktop {

namespace {

// Accepts only integers that fit int32_t, so the narrowing casts in state_of lose nothing. The
// parser stores non-negative numbers as UInt, so only the upper bound matters there and only the
// lower one for Int. 800.0 is a float and gives nothing, as does 2147483648.
std::optional<int64_t> whole(const json::Value *v) {
  if (!v)
    return std::nullopt;
  if (v->type() == json::Value::Type::UInt &&
      v->as_uint() <= uint64_t(std::numeric_limits<int32_t>::max()))
    return int64_t(v->as_uint());
  if (v->type() == json::Value::Type::Int && v->as_int() >= std::numeric_limits<int32_t>::min())
    return v->as_int();
  return std::nullopt;
}

std::optional<bool> flag(const json::Value *v) {
  if (!v || !v->is_bool())
    return std::nullopt;
  return v->as_bool();
}

std::optional<WindowState> state_of(const json::Value &v) {
  auto w = whole(v.find("width")), h = whole(v.find("height"));
  auto x = whole(v.find("x")), y = whole(v.find("y"));
  auto maximized = flag(v.find("maximized")), visible = flag(v.find("visible"));
  auto decorated = flag(v.find("decorated")), fullscreen = flag(v.find("fullscreen"));
  // One absent or mistyped member drops the whole entry; the defaults of WindowState are not used
  // to fill gaps.
  if (!w || !h || !x || !y || !maximized || !visible || !decorated || !fullscreen)
    return std::nullopt;
  // A negative size would wrap in the cast below, -1 becoming 4294967295. Positions may be
  // negative.
  if (*w < 0 || *h < 0)
    return std::nullopt;
  return WindowState{Size{uint32_t(*w), uint32_t(*h)},
                     Point{int32_t(*x), int32_t(*y)},
                     *maximized,
                     *visible,
                     *decorated,
                     *fullscreen};
}

// The file's text as an object of states by label, or the fault that makes it unreadable.
Result<json::Value> parse_states(std::string_view text) {
  // In this mode a repeated label keeps its last record, and the value carries no position, so the
  // fault text below names none.
  auto parsed = json::parse(text, json::Mode::Arguments);
  if (parsed && !parsed->is_object())
    return fail(json::invalid_type(*parsed, "a map"));
  return parsed;
}

} // namespace

WindowStates read_window_states(const std::filesystem::path &file) {
  auto text = storage::read_text_file(file);
  if (!text)
    return {};
  auto parsed = parse_states(*text);
  if (!parsed)
    return {};
  WindowStates states;
  for (const auto &member : parsed->as_object())
    if (auto s = state_of(member.value))
      states[member.key] = *s;
  return states;
}

Result<void> write_window_states(const std::filesystem::path &file, const WindowStates &states) {
  json::Writer w(json::Writer::Style::Pretty);
  w.begin_object();
  for (const auto &[label, s] : states) {
    w.key(label);
    w.begin_object();
    w.key("width"), w.uint(s.size.width);
    w.key("height"), w.uint(s.size.height);
    w.key("x"), w.sint(s.position.x);
    w.key("y"), w.sint(s.position.y);
    w.key("maximized"), w.boolean(s.maximized);
    w.key("visible"), w.boolean(s.visible);
    w.key("decorated"), w.boolean(s.decorated);
    w.key("fullscreen"), w.boolean(s.fullscreen);
    w.end_object();
  }
  w.end_object();

  std::error_code ec;
  // The result is not checked: if the directory is still absent, opening the temporary file fails
  // and reports it.
  std::filesystem::create_directories(file.parent_path(), ec);
  if (auto kept = storage::keep_if_unreadable(file, parse_states); !kept)
    return fail("Failed to write window state: " + kept.error());
  // The temporary file sits beside the target because a rename cannot cross file systems.
  auto temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out)
      return fail("Failed to write window state: " + storage::os_error_text(errno));
    out << w.text();
    // Pushes the buffered text out now, so that a full disk shows in the stream state before the
    // old file is replaced.
    out.flush();
    if (!out) {
      // Taken before the removal, which may change errno.
      int e = errno;
      std::filesystem::remove(temp, ec);
      return fail("Failed to write window state: " + storage::os_error_text(e));
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return fail("Failed to write window state: " + ec.message());
  }
  return {};
}

// The sums are made in 64 bits, so a position near the int32_t limit plus a width cannot overflow.
// A monitor's far edges lie outside it: on one at x 0 and 1920 wide, a corner at 1919 counts and
// one at 1920 does not.
bool on_a_monitor(const WindowState &state, Size outer, const std::vector<Monitor> &monitors) {
  const int64_t left = state.position.x, top = state.position.y;
  const int64_t right = left + outer.width, bottom = top + outer.height;
  const std::pair<int64_t, int64_t> corners[] = {
      {left, top}, {right, top}, {left, bottom}, {right, bottom}};
  for (const auto &m : monitors) {
    for (auto [x, y] : corners) {
      if (x >= m.position.x && x < int64_t(m.position.x) + m.size.width && y >= m.position.y &&
          y < int64_t(m.position.y) + m.size.height)
        return true;
    }
  }
  return false;
}

} // namespace tsl::desktop
