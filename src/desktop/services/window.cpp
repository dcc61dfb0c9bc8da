// Window operations on the calling page's own window; a page may name it, but no other.
#include "desktop/application.h"
#include "desktop/services/services.h"

#include "json/writer.h"

namespace tsl::desktop {

namespace {

Result<void> own_window(DesktopWindow &w, const json::Value &args) {
  const json::Value *label = args.find("label");
  if (!label || label->is_null())
    return {};
  if (!label->is_string() || label->as_string() != w.label())
    return fail("a window may act only on itself: " +
                json::write(*label, json::Writer::Style::Compact));
  return {};
}

// An operation on the caller's own window, checked first.
template <class Answer, class Act> Service::Call on_own_window(Answer answer, Act act) {
  return [answer, act](Application &, DesktopWindow &w,
                       const json::Value &args) -> Result<std::string> {
    if (auto ok = own_window(w, args); !ok)
      return std::move(ok).take_error();
    return answer(act(w));
  };
}

} // namespace

std::unique_ptr<Service> window_service() {
  return std::make_unique<Service>(
      "window",
      std::vector<Service::Operation>{
          {"show", on_own_window(null_answer, [](DesktopWindow &w) { return w.show(); })},
          {"hide", on_own_window(null_answer, [](DesktopWindow &w) { return w.hide(); })},
          {"set_focus", on_own_window(null_answer, [](DesktopWindow &w) { return w.set_focus(); })},
          {"is_visible",
           on_own_window(bool_answer, [](DesktopWindow &w) { return w.is_visible(); })},
      });
}

} // namespace tsl::desktop
