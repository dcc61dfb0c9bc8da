// The native end of the page bridge: a call is JSON text {"cmd","key","args"}; it is accepted
// only from one of our pages carrying this process's key, then goes to the shell's services
// (under the permission sets of the caller's label) or to the dispatcher.
#include "desktop/application.h"

#include "desktop/scheme.h"
#include "json/reader.h"
#include "json/writer.h"

namespace tsl::desktop {

void Application::handle_bridge_message(DesktopWindow &window, const std::string &text,
                                        std::shared_ptr<commands::Reply> reply) {
  auto answer = std::make_shared<commands::Answer>(std::move(reply));
  if (!is_our_page(webkit_web_view_get_uri(window.web_view()))) {
    answer->reject("call refused: the page is not one of ours");
    return;
  }
  auto message = json::parse(text, json::Mode::Arguments);
  const json::Value *cmd = message ? message->find("cmd") : nullptr;
  const json::Value *key = message ? message->find("key") : nullptr;
  if (!key || !key->is_string() || key->as_string() != m_invoke_key) {
    answer->reject("call refused: invalid invoke key");
    return;
  }
  if (!cmd || !cmd->is_string()) {
    answer->reject("call refused: the call names no command");
    return;
  }
  const std::string &name = cmd->as_string();
  // Moved out, not copied: a save carries a whole workspace, and this runs on the GTK thread.
  json::Value *args_value = message->find("args");
  json::Value args = args_value ? std::move(*args_value) : json::Value::object();

  if (name.starts_with("plugin:")) {
    const Service::Operation *operation = service_operation(name);
    if (!operation) {
      answer->reject(commands::not_found_text(name));
      return;
    }
    if (!m_config.allows(window.label(), name)) {
      answer->reject(name + " not allowed on window \"" + window.label() + "\"");
      return;
    }
    if (operation->async) {
      operation->async(*this, window, args, answer);
      return;
    }
    auto result = operation->call(*this, window, args);
    if (!result)
      answer->reject(result.error());
    else
      answer->resolve(std::move(result).value());
    return;
  }

  commands::Call call{name, std::move(args), window.label(), answer};
  if (!m_dispatcher->invoke_handler(call))
    answer->reject(commands::not_found_text(name));
}

const Service::Operation *Application::service_operation(std::string_view call_name) const {
  if (!call_name.starts_with("plugin:"))
    return nullptr;
  std::string_view rest = call_name.substr(std::string_view("plugin:").size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos)
    return nullptr;
  const Service *s = service(rest.substr(0, bar));
  if (!s || !s->offered(*this))
    return nullptr;
  return s->operation(rest.substr(bar + 1));
}

} // namespace tsl::desktop
