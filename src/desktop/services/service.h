// A shell service that pages reach by "plugin:<service>|<operation>" calls: its name, its
// operations, and the hooks into the application's life it needs. Each service keeps its own
// state; the configuration's permission sets decide which window may make which call.
#pragma once

#include "commands/call.h"
#include "core/result.h"
#include "json/value.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::desktop {

class Application;
class DesktopWindow;

class Service {
public:
  // One operation: the compact JSON text of its answer, or its error text.
  using Call =
      std::function<Result<std::string>(Application &, DesktopWindow &caller, const json::Value &)>;
  // One that answers later, from any thread, through the answer it is given.
  using AsyncCall = std::function<void(Application &, DesktopWindow &caller, const json::Value &,
                                       std::shared_ptr<commands::Answer>)>;
  struct Operation {
    std::string_view name; // the part after the '|'
    Call call;
    AsyncCall async = nullptr; // used in place of `call` when set
  };

  Service(std::string name, std::vector<Operation> operations)
      : m_name(std::move(name)), m_operations(std::move(operations)) {}
  virtual ~Service() = default;
  Service(const Service &) = delete;
  Service &operator=(const Service &) = delete;

  const std::string &name() const { return m_name; }
  // The operation of this name, or nullptr.
  const Operation *operation(std::string_view name) const;
  // Whether its calls are answered now; while not, they are unknown, as if it were not registered.
  virtual bool offered(const Application &) const { return true; }

  // When the application is built.
  virtual void attach(Application &) {}
  // When the loop is ready, before the declared windows are built.
  virtual void starting(Application &) {}
  // A window was built: one of the declared windows at start (`declared`), or one made in code.
  // True when the service has decided whether a declared window shows.
  virtual bool window_built(Application &, DesktopWindow &, bool /*declared*/) { return false; }
  // A window is gone; its state can still be read.
  virtual void window_destroyed(DesktopWindow &) {}
  // The program ends; the windows are still there.
  virtual void finishing(Application &) {}

private:
  std::string m_name;
  std::vector<Operation> m_operations;
};

// The answers the operations share: "null" or the error, true/false or the error, a JSON string.
Result<std::string> null_answer(Result<void> r);
Result<std::string> bool_answer(Result<bool> r);
std::string text_answer(std::string_view text);
// A string argument of the operation `name`, or its framed rejection.
Result<std::string> text_arg(const json::Value &args, const char *key, std::string_view name);

} // namespace tsl::desktop
