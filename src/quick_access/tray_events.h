// What the tray icon's pointer events do: a left release brings "main" back, a right release
// toggles the tray quick-access window at the pointer.
#pragma once

#include "core/app.h"

namespace tsl::quick_access {

struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  Kind kind = Kind::Click;
  Button button = Button::Left;
  bool released = true;
  double x = 0; // physical screen pixels
  double y = 0;
};

// Failures are dropped: the icon has nowhere to report them.
void on_tray_icon_event(App &app, const TrayEvent &event);

} // namespace tsl::quick_access
