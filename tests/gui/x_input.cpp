#include "gui/x_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tsl::gui {

namespace {

// A connection of our own: the fake input does not depend on GDK's event queue.
Display *x_display() {
  static Display *d = XOpenDisplay(nullptr);
  return d;
}

} // namespace

void x_click(int x, int y) {
  Display *d = x_display();
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
}

void x_key(const std::string &keysym_name) {
  Display *d = x_display();
  KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym_name.c_str()));
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
}

} // namespace tsl::gui
