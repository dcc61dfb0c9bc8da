// The tray icon as a StatusNotifierItem on the session bus (GIO, no GTK): exported under a name
// of its own for as long as it lives, without a menu object, and registered with whoever owns
// org.kde.StatusNotifierWatcher, again each time a watcher comes. A host's Activate is the
// left-button release, ContextMenu the right one and SecondaryActivate the middle one, at the
// pointer's position in physical pixels. Method calls and the watcher's news arrive in the
// thread-default main context of the creating thread.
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
// True once a watcher holds the item; false while none does (at the start without a watcher,
// when the watcher goes, or when it refuses the item).
using WatcherHandler = std::function<void(bool registered)>;

class StatusNotifierItem {
public:
  // Fails when there is no session bus or the item cannot be exported there.
  static Result<std::unique_ptr<StatusNotifierItem>>
  create(const TrayIconPixels &rgba, ClickHandler on_click, WatcherHandler on_watcher);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem &) = delete;
  StatusNotifierItem &operator=(const StatusNotifierItem &) = delete;

  // The bus name the item is exported under.
  const std::string &bus_name() const;
  // Whether a watcher holds the item now.
  bool registered() const;

  struct State;

private:
  explicit StatusNotifierItem(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

inline constexpr const char *status_notifier_item_path = "/StatusNotifierItem";

} // namespace tsl::tray
