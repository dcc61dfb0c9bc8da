// Launch at login: the login entry of this program, built once the configuration names it.
#include "desktop/autostart.h"
#include "desktop/application.h"
#include "desktop/services/services.h"

#include <optional>

namespace tsl::desktop {

namespace {

// The link's target is the running binary's full path, whatever the working directory; if it
// cannot be read, the bare name is used instead.
std::filesystem::path executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path("tessaline") : path;
}

class AutostartService : public Service {
public:
  // The base is built before m_args and m_entry, so from_entry may only store the pointer here;
  // the entry is first read when an operation is called.
  explicit AutostartService(std::vector<std::string> args)
      : Service("autostart",
                {
                    {"enable", from_entry(this, [](auto &e) { return null_answer(e.enable()); })},
                    {"disable", from_entry(this, [](auto &e) { return null_answer(e.disable()); })},
                    {"is_enabled",
                     from_entry(this, [](auto &e) { return bool_answer(e.is_enabled()); })},
                }),
        m_args(std::move(args)) {}

  // False until attach has run, since there is no entry to answer from before that.
  bool offered(const Application &) const override { return m_entry.has_value(); }
  void attach(Application &app) override {
    // m_args is kept rather than moved out, so a repeated attach would build an equal entry in
    // place of the old one.
    m_entry.emplace(app.config().product_name, executable_path(), m_args);
  }

private:
  // An operation answered by the login entry alone.
  template <class F> static Call from_entry(const AutostartService *self, F answer) {
    // Captures the service by raw pointer, so it must outlive its operations, and dereferences
    // m_entry unchecked: attach has to come before any call.
    return [self, answer](Application &, DesktopWindow &, const json::Value &) {
      return answer(*self->m_entry);
    };
  }

  std::vector<std::string> m_args;
  std::optional<Autostart> m_entry;
};

} // namespace

std::unique_ptr<Service> autostart_service(std::vector<std::string> args) {
  return std::make_unique<AutostartService>(std::move(args));
}

} // namespace tsl::desktop
