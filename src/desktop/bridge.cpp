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
  auto answer = std::make_shared<commands::Answer>(reply);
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
  const json::Value *args_value = message->find("args");
  json::Value args = args_value ? *args_value : json::Value::object();

  if (name.starts_with("plugin:")) {
    if (!is_shell_service(*this, name)) {
      answer->reject(commands::not_found_text(name));
      return;
    }
    if (!m_config.allows(window.label(), name)) {
      answer->reject(name + " not allowed on window \"" + window.label() + "\"");
      return;
    }
    auto result = call_shell_service(*this, window, name, args);
    if (!result || !*result) {
      answer->reject(result ? result->error() : commands::not_found_text(name));
    } else {
      answer->resolve(std::move(**result));
    }
    return;
  }

  commands::Call call{name, std::move(args), window.label(), answer};
  if (!m_dispatcher->invoke_handler(call))
    answer->reject(commands::not_found_text(name));
}

} // namespace tsl::desktop
