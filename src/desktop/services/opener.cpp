// The opener: URLs within the configured scope, and items revealed in their folder.
#include "desktop/opener.h"
#include "desktop/application.h"
#include "desktop/services/services.h"

namespace tsl::desktop {

namespace {

// Only the argument's type is checked here; open_url gets the configuration as well, since the
// scope is set there.
Result<std::string> open_url_call(Application &app, DesktopWindow &, const json::Value &args) {
  auto url = text_arg(args, "url", "open_url");
  if (!url)
    return url;
  return null_answer(open_url(app.config(), *url));
}

Result<std::string> reveal_call(Application &, DesktopWindow &, const json::Value &args) {
  auto path = text_arg(args, "path", "reveal_item_in_dir");
  // A failed path already is the error result, so it is returned unchanged.
  if (!path)
    return path;
  return null_answer(reveal_item_in_dir(*path));
}

} // namespace

std::unique_ptr<Service> opener_service() {
  // Operation keeps its name as a string view, so these must be literals or other text that
  // outlives the service.
  return std::make_unique<Service>(
      "opener", std::vector<Service::Operation>{{"open_url", open_url_call},
                                                {"reveal_item_in_dir", reveal_call}});
}

} // namespace tsl::desktop
