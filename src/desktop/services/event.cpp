// Events: a page listens for an event by name under an id of its own, stops by that id, and emits
// an event to every listening page.
#include "desktop/application.h"
#include "desktop/services/services.h"

#include "json/writer.h"

namespace tsl::desktop {

namespace {

Result<std::string> listen(Application &, DesktopWindow &w, const json::Value &args) {
  auto event = text_arg(args, "event", "listen");
  if (!event)
    return event;
  if (auto ok = check_event_name(*event); !ok)
    return std::move(ok).take_error();
  const json::Value *id = args.find("handler");
  if (!id || id->type() != json::Value::Type::UInt)
    return fail("invalid args `handler` for command `listen`");
  w.add_listener(id->as_uint(), *event);
  return std::to_string(id->as_uint());
}

Result<std::string> unlisten(Application &, DesktopWindow &w, const json::Value &args) {
  const json::Value *id = args.find("eventId");
  if (!id || id->type() != json::Value::Type::UInt)
    return fail("invalid args `eventId` for command `unlisten`");
  w.remove_listener(id->as_uint());
  return std::string("null");
}

Result<std::string> emit(Application &app, DesktopWindow &, const json::Value &args) {
  auto event = text_arg(args, "event", "emit");
  if (!event)
    return event;
  const json::Value *payload = args.find("payload");
  return null_answer(
      app.emit(*event, payload ? json::write(*payload, json::Writer::Style::Compact) : "null"));
}

} // namespace

std::unique_ptr<Service> event_service() {
  return std::make_unique<Service>(
      "event",
      std::vector<Service::Operation>{{"listen", listen}, {"unlisten", unlisten}, {"emit", emit}});
}

} // namespace tsl::desktop
