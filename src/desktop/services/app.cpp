// The program's identity as the configuration gives it.
#include "desktop/application.h"
#include "desktop/services/services.h"

namespace tsl::desktop {

// Both operations read the configuration at the time of the call and ignore the window and the
// arguments, so the service keeps no state and every window gets the same answer.
std::unique_ptr<Service> app_service() {
  return std::make_unique<Service>(
      "app",
      std::vector<Service::Operation>{
          {"version",
           [](Application &app, DesktopWindow &, const json::Value &) -> Result<std::string> {
             return text_answer(app.config().version);
           }},
          {"name",
           [](Application &app, DesktopWindow &, const json::Value &) -> Result<std::string> {
             return text_answer(app.config().product_name);
           }},
      });
}

} // namespace tsl::desktop
