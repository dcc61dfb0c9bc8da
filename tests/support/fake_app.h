// An App for tests: a data directory of the test's own, windows that record what was done to
// them, and events checked by the real name rule and kept for inspection.
#pragma once

#include "commands/call.h"
#include "core/app.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tsl::testing {

class FakeWindow : public Window {
public:
  explicit FakeWindow(std::string label) : m_label(std::move(label)) {}
  const std::string &label() const override { return m_label; }
  Result<void> show() override {
    return record("show", [&] { visible = true; });
  }
  Result<void> hide() override {
    return record("hide", [&] { visible = false; });
  }
  Result<void> set_focus() override {
    return record("focus", [&] { focused = true; });
  }
  Result<void> minimize() override {
    return record("minimize", [] {});
  }
  Result<void> set_skip_taskbar(bool skip) override {
    return record(skip ? "skip_taskbar" : "join_taskbar", [&] { skip_taskbar = skip; });
  }
  Result<bool> is_visible() override { return visible; }
  Result<void> eval(const std::string &script) override {
    return record("eval", [&] { scripts.push_back(script); });
  }
  Result<Point> outer_position() override {
    if (failure)
      return fail(*failure);
    return position;
  }
  Result<Size> outer_size() override {
    if (failure)
      return fail(*failure);
    return Size{size.width + 2 * frame, size.height + 2 * frame};
  }
  Result<Size> inner_size() override {
    if (failure)
      return fail(*failure);
    return size;
  }
  Result<void> set_position(Point p) override {
    return record("set_position", [&] { position = p; });
  }
  Result<void> set_size(Size s) override {
    return record("set_size", [&] { size = s; });
  }
  Result<bool> is_focused() override {
    if (failure)
      return fail(*failure);
    return focused;
  }
  Result<std::optional<Monitor>> current_monitor() override {
    if (failure)
      return fail(*failure);
    return monitor;
  }
  Result<void> set_shape(int32_t x, int32_t y, int32_t width, int32_t height) override {
    return record("set_shape", [&] { shape = {x, y, width, height}; });
  }

  bool visible = false;
  bool skip_taskbar = false;
  bool focused = false;
  Point position;
  Size size{800, 600};
  uint32_t frame = 0; // border width added to the outer size
  std::optional<Monitor> monitor;
  std::optional<WindowSpec> spec;              // when built by create_window
  std::optional<std::array<int32_t, 4>> shape; // x, y, width, height of the last set_shape
  std::vector<std::string> operations;
  std::vector<std::string> scripts;
  // Set to make every operation fail with this text.
  std::optional<std::string> failure;
  // Set to make only the operation of this name ("hide", "focus", ...) fail, with "<name> failed".
  std::optional<std::string> fail_at;

private:
  template <class F> Result<void> record(const char *what, F apply) {
    if (failure)
      return fail(*failure);
    if (fail_at && *fail_at == what)
      return fail(*fail_at + " failed");
    operations.push_back(what);
    apply();
    return {};
  }
  std::string m_label;
};

struct Event {
  std::string name;
  std::string payload;
};

class FakeApp : public App {
public:
  explicit FakeApp(std::filesystem::path data_dir) : m_data_dir(std::move(data_dir)) {}

  Result<std::filesystem::path> data_dir() const override {
    if (m_data_dir.empty())
      return fail("unknown path");
    return m_data_dir;
  }
  Window *window(std::string_view label) override {
    auto it = windows.find(std::string(label));
    return it == windows.end() ? nullptr : it->second.get();
  }
  Result<void> emit(std::string_view event, std::string payload_json) override {
    auto ok = check_event_name(event);
    if (!ok)
      return ok;
    std::lock_guard lock(m_mutex);
    m_sent_bytes += payload_json.size();
    m_most_waiting = std::max(m_most_waiting, m_sent_bytes - m_taken_bytes);
    m_events.push_back({std::string(event), std::move(payload_json)});
    m_changed.notify_all();
    return {};
  }
  // Pages that take events only as fast as the test lets them (take_event_bytes): until then an
  // event's payload counts as waiting. Without pacing nothing ever waits.
  std::size_t events_waiting() const override {
    std::lock_guard lock(m_mutex);
    return m_paced ? m_sent_bytes - m_taken_bytes : 0;
  }
  void pace_pages() {
    std::lock_guard lock(m_mutex);
    m_paced = true;
    m_taken_bytes = m_sent_bytes;
    m_most_waiting = 0;
  }
  void take_event_bytes(std::size_t n) {
    std::lock_guard lock(m_mutex);
    m_taken_bytes = std::min(m_sent_bytes, m_taken_bytes + n);
  }
  // The most that was waiting when an event came, since pacing began.
  std::size_t most_waiting() {
    std::lock_guard lock(m_mutex);
    return m_most_waiting;
  }
  void exit(int code) override { exit_code = code; }
  bool tray_icon_shown() override { return tray_shown; }
  Result<Window *> create_window(const WindowSpec &spec) override {
    auto ok = check_new_window_label(spec.label, windows.count(spec.label) != 0);
    if (!ok)
      return std::move(ok).take_error();
    auto &w = add_window(spec.label);
    w.spec = spec;
    w.visible = spec.visible;
    w.skip_taskbar = spec.skip_taskbar;
    w.size = Size{static_cast<uint32_t>(spec.width), static_cast<uint32_t>(spec.height)};
    return static_cast<Window *>(&w);
  }
  std::optional<Monitor> primary_monitor() override {
    if (all_monitors.empty())
      return std::nullopt;
    return all_monitors.front();
  }
  std::vector<Monitor> monitors() override { return all_monitors; }
  std::optional<std::string> choose_file(const std::string &title) override {
    std::lock_guard lock(m_mutex);
    dialog_titles.push_back(title);
    return chosen_file;
  }

  FakeWindow &add_window(const std::string &label) {
    return *(windows[label] = std::make_unique<FakeWindow>(label));
  }
  std::vector<Event> events() {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  // Waits until pred(events) holds or the time runs out; gives the last answer of pred.
  template <class Pred> bool wait_events(Pred pred, std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return pred(m_events); });
  }

  std::map<std::string, std::unique_ptr<FakeWindow>> windows;
  std::optional<int> exit_code;
  bool tray_shown = true;
  std::vector<Monitor> all_monitors;      // the first one is the primary
  std::optional<std::string> chosen_file; // what the file dialog answers; none is a cancel
  std::vector<std::string> dialog_titles;

private:
  std::filesystem::path m_data_dir;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Event> m_events;
  bool m_paced = false;
  std::size_t m_sent_bytes = 0, m_taken_bytes = 0, m_most_waiting = 0;
};

// A reply that keeps the answer and lets a test wait for it.
class CapturedReply : public commands::Reply {
public:
  void resolve(std::string json_text) override { set(true, std::move(json_text)); }
  void reject(std::string text) override { set(false, std::move(text)); }

  bool wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_answered; });
  }
  bool answered() {
    std::lock_guard lock(m_mutex);
    return m_answered;
  }
  bool ok() {
    std::lock_guard lock(m_mutex);
    return m_ok;
  }
  std::string text() {
    std::lock_guard lock(m_mutex);
    return m_text;
  }

private:
  void set(bool ok, std::string text) {
    {
      std::lock_guard lock(m_mutex);
      m_answered = true;
      m_ok = ok;
      m_text = std::move(text);
    }
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_answered = false;
  bool m_ok = false;
  std::string m_text;
};

} // namespace tsl::testing
