// The shell's own services by their "plugin:" names, each a row of one table.
#include "desktop/application.h"
#include "desktop/opener.h"

#include "json/writer.h"

#include <array>

namespace tsl::desktop {

namespace {

using ServiceCall = Result<std::string> (*)(Application &, DesktopWindow &, const json::Value &);

// `name` is the full call name a page uses, matched whole, so "plugin:window|show" is one key and
// is never split at the bar.
struct Row {
  std::string_view name;
  std::string_view service; // which registered service must be present ("" for the shell's own)
  ServiceCall call;
};

// Answers are JSON text, so an operation with nothing to return gives the word null rather than an
// empty string.
const std::string null_answer = "null";

// Turns a result without a value into an answer: the error passes through, and success becomes
// null.
Result<std::string> done(Result<void> r) {
  if (!r)
    return std::move(r).take_error();
  return null_answer;
}

// The outer test is for failure, the inner one for the value, so a successful false is an answer
// and not an error.
Result<std::string> boolean(Result<bool> r) {
  if (!r)
    return std::move(r).take_error();
  return std::string(*r ? "true" : "false");
}

// Takes strings only, with no conversion: a number under `key` is rejected just as a missing key
// is. `name` serves only the error text.
Result<std::string> text_arg(const json::Value &args, const char *key, std::string_view name) {
  const json::Value *v = args.find(key);
  if (!v || !v->is_string())
    return fail("invalid args `" + std::string(key) + "` for command `" + std::string(name) +
                "`: expected a string");
  return v->as_string();
}

// The page chooses the id and gets it back as the answer: handler 7 gives 7. Both arguments are
// checked before the window is touched, so a rejected call adds no listener.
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
  std::string out;
  out = std::to_string(id->as_uint());
  return out;
}

// `eventId` is the number that listen was given as `handler`. It is looked up on the calling
// window, so a page names only its own listeners.
Result<std::string> unlisten(Application &, DesktopWindow &w, const json::Value &args) {
  const json::Value *id = args.find("eventId");
  if (!id || id->type() != json::Value::Type::UInt)
    return fail("invalid args `eventId` for command `unlisten`");
  w.remove_listener(id->as_uint());
  return null_answer;
}

Result<std::string> emit(Application &app, DesktopWindow &, const json::Value &args) {
  auto event = text_arg(args, "event", "emit");
  if (!event)
    return event;
  // A missing payload is sent as null, so listeners get valid JSON either way.
  const json::Value *payload = args.find("payload");
  return done(
      app.emit(*event, payload ? json::write(*payload, json::Writer::Style::Compact) : "null"));
}

// The window services act on the caller's own window; a page may name it, but no other.
Result<void> own_window(DesktopWindow &w, const json::Value &args) {
  const json::Value *label = args.find("label");
  // Naming no window, or null, means the caller's own.
  if (!label || label->is_null())
    return {};
  // The type is tested before the text is read. From the window "main", the label "other" and the
  // number 5 are both rejected, and the error quotes the value as JSON.
  if (!label->is_string() || label->as_string() != w.label())
    return fail("a window may act only on itself: " +
                json::write(*label, json::Writer::Style::Compact));
  return {};
}

// This and the next three check the label first, so a call that names another window changes
// nothing and reads nothing.
Result<std::string> show(Application &, DesktopWindow &w, const json::Value &args) {
  if (auto ok = own_window(w, args); !ok)
    return std::move(ok).take_error();
  return done(w.show());
}
Result<std::string> hide(Application &, DesktopWindow &w, const json::Value &args) {
  if (auto ok = own_window(w, args); !ok)
    return std::move(ok).take_error();
  return done(w.hide());
}
Result<std::string> focus(Application &, DesktopWindow &w, const json::Value &args) {
  if (auto ok = own_window(w, args); !ok)
    return std::move(ok).take_error();
  return done(w.set_focus());
}
Result<std::string> visible(Application &, DesktopWindow &w, const json::Value &args) {
  if (auto ok = own_window(w, args); !ok)
    return std::move(ok).take_error();
  return boolean(w.is_visible());
}

// Quoted as a JSON string: version 1.2.3 is answered as "1.2.3", quotation marks included.
Result<std::string> version(Application &app, DesktopWindow &, const json::Value &) {
  std::string out;
  json::append_quoted(out, app.config().version);
  return out;
}

// The three autostart calls use app.autostart() without testing it. They rely on find, which
// passes over their rows while it holds no value, so they must be reached only through the table.
Result<std::string> autostart_enable(Application &app, DesktopWindow &, const json::Value &) {
  return done(app.autostart()->enable());
}
Result<std::string> autostart_disable(Application &app, DesktopWindow &, const json::Value &) {
  return done(app.autostart()->disable());
}
Result<std::string> autostart_is_enabled(Application &app, DesktopWindow &, const json::Value &) {
  return boolean(app.autostart()->is_enabled());
}

// The configuration goes along because it holds the scope that open_url applies.
Result<std::string> open_url_call(Application &app, DesktopWindow &, const json::Value &args) {
  auto url = text_arg(args, "url", "open_url");
  if (!url)
    return url;
  return done(open_url(app.config(), *url));
}

Result<std::string> reveal_call(Application &, DesktopWindow &, const json::Value &args) {
  auto path = text_arg(args, "path", "reveal_item_in_dir");
  if (!path)
    return path;
  return done(reveal_item_in_dir(*path));
}

Result<std::string> save_states(Application &app, DesktopWindow &, const json::Value &) {
  return done(app.save_window_states());
}

Result<std::string> restore_state(Application &app, DesktopWindow &caller,
                                  const json::Value &args) {
  const json::Value *label = args.find("label");
  // A label that is missing or not a string selects the caller. Unlike the window operations, this
  // one may name another window.
  DesktopWindow *w = label && label->is_string() ? app.desktop_window(label->as_string()) : &caller;
  // Only the lookup by label can give null, so `label` is known to be a string when the error
  // reads it.
  if (!w)
    return fail("Window '" + label->as_string() + "' not found");
  app.restore_window(*w, false);
  return null_answer;
}

Result<std::string> state_file(Application &app, DesktopWindow &, const json::Value &) {
  std::string out;
  json::append_quoted(out, app.config().window_state_file);
  return out;
}

// Keep the count equal to the rows. Too many do not compile; too few leave empty rows at the end,
// whose name and service are empty and whose call is null, and an empty name would match one.
constexpr std::array<Row, 17> rows = {{
    {"plugin:event|listen", "", listen},
    {"plugin:event|unlisten", "", unlisten},
    {"plugin:event|emit", "", emit},
    {"plugin:window|show", "", show},
    {"plugin:window|hide", "", hide},
    {"plugin:window|set_focus", "", focus},
    {"plugin:window|is_visible", "", visible},
    {"plugin:app|version", "", version},
    {"plugin:autostart|enable", "autostart", autostart_enable},
    {"plugin:autostart|disable", "autostart", autostart_disable},
    {"plugin:autostart|is_enabled", "autostart", autostart_is_enabled},
    {"plugin:opener|open_url", "opener", open_url_call},
    {"plugin:opener|reveal_item_in_dir", "opener", reveal_call},
    {"plugin:window-state|save_window_state", "window-state", save_states},
    {"plugin:window-state|restore_state", "window-state", restore_state},
    {"plugin:window-state|filename", "window-state", state_file},
    {"plugin:app|name", "",
     [](Application &app, DesktopWindow &, const json::Value &) -> Result<std::string> {
       std::string out;
       json::append_quoted(out, app.config().product_name);
       return out;
     }},
}};

// Asks the application at each call, so a service's rows appear and vanish with its state.
bool present(const Application &app, std::string_view service) {
  if (service.empty())
    return true;
  if (service == "autostart")
    return app.autostart().has_value();
  if (service == "opener")
    return app.opener_enabled();
  if (service == "window-state")
    return app.window_state_path().has_value();
  // A service name without a branch above counts as absent: a row for a new service stays
  // unreachable until one is added here.
  return false;
}

// An absent service's row is treated like an unknown name. The pointer leads into the constant
// table and stays valid.
const Row *find(const Application &app, const std::string &name) {
  for (const auto &row : rows)
    if (row.name == name && present(app, row.service))
      return &row;
  return nullptr;
}

} // namespace

// Uses the same lookup as call_shell_service, so the two agree as long as the services present do
// not change in between.
bool is_shell_service(const Application &app, const std::string &name) {
  return find(app, name) != nullptr;
}

// Two layers of result: nullopt means that no present service has this name, while an error inside
// means that the operation ran and failed. Without autostart, "plugin:autostart|enable" gives
// nullopt.
std::optional<Result<std::string>> call_shell_service(Application &app, DesktopWindow &caller,
                                                      const std::string &name,
                                                      const json::Value &args) {
  const Row *row = find(app, name);
  if (!row)
    return std::nullopt;
  return row->call(app, caller, args);
}

} // namespace tsl::desktop
