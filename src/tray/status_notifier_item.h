// The tray icon as a StatusNotifierItem on the session bus (GIO, no GTK): exported under a name
// of its own, registered with org.kde.StatusNotifierWatcher, without a menu object. A host's
// Activate is the left-button release and ContextMenu the right one, at the pointer's position in
// physical pixels. Method calls arrive in the thread-default main context of the creating thread.
#pragma once

#include "core/result.h"
#include "tray/tray_icon_image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tsl::tray {

struct TrayClick {
  enum class Button { Left, Right, Middle };
  Button button;
  int32_t x;
  int32_t y;
};

using ClickHandler = std::function<void(const TrayClick &)>;

class StatusNotifierItem {
public:
  // Fails when there is no session bus or no StatusNotifierWatcher on it (the caller may then
  // try another kind of tray icon), or when the watcher refuses the item.
  static Result<std::unique_ptr<StatusNotifierItem>> create(const TrayIconPixels &rgba,
                                                            ClickHandler on_click);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem &) = delete;
  StatusNotifierItem &operator=(const StatusNotifierItem &) = delete;

  // The bus name the item is exported under.
  const std::string &bus_name() const;

  struct State;

private:
  explicit StatusNotifierItem(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

inline constexpr const char *status_notifier_item_path = "/StatusNotifierItem";

} // namespace tsl::tray
