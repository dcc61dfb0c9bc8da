// The updater as the pages reach it: check, download (its events go to the calling window only)
// and install, handed to the program's updater with the configuration's update source.
#include "updater/updater.h"
#include "core/xdg_home.h"
#include "desktop/application.h"
#include "desktop/main_thread.h"
#include "desktop/services/services.h"

#include <chrono>
#include <future>
#include <glib.h>
#include <optional>

namespace tsl::desktop {

namespace {

using commands::Answer;

// Without a cache home, .cache under the home directory stands in: home /home/u and identifier
// demo then give /home/u/.cache/demo/updates.
std::filesystem::path updates_cache(const std::string &identifier) {
  auto cache = xdg_home(XdgHome::Cache);
  auto base = cache ? *cache : std::filesystem::path(g_get_home_dir()) / ".cache";
  return base / identifier / "updates";
}

// Rejects a missing id and a JSON value not held as an unsigned integer, so the text "7" fails
// too. `name` goes only into the error.
Result<uint64_t> id_arg(const json::Value &args, std::string_view name) {
  const json::Value *v = args.find("id");
  if (!v || v->type() != json::Value::Type::UInt)
    return fail("invalid args `id` for command `" + std::string(name) +
                "`: expected a whole number");
  return v->as_uint();
}

// A call is answered through its shared Answer: at once for a bad id, otherwise from the updater's
// callback. attach must run before any operation, because it creates the updater they use.
class UpdaterService : public Service {
public:
  // The handlers only store `this` here, as m_executable is set after the base class. The pointer
  // stays good because a Service cannot be copied.
  explicit UpdaterService(std::optional<std::filesystem::path> executable)
      : Service("updater",
                {
                    {"check", nullptr,
                     [this](Application &, DesktopWindow &, const json::Value &,
                            std::shared_ptr<Answer> answer) { check(std::move(answer)); }},
                    {"download", nullptr,
                     [this](Application &app, DesktopWindow &caller, const json::Value &args,
                            std::shared_ptr<Answer> answer) {
                       download(app, caller, args, std::move(answer));
                     }},
                    {"install", nullptr,
                     [this](Application &app, DesktopWindow &caller, const json::Value &args,
                            std::shared_ptr<Answer> answer) {
                       install(app, caller, args, std::move(answer));
                     }},
                }),
        m_executable(std::move(executable)) {}

  // Functions already posted to the main thread hold their own reference to the flag; they see
  // false and leave the application alone.
  ~UpdaterService() override { *m_alive = false; }

  void attach(Application &app) override {
    const auto &config = app.config();
    updater::Settings settings;
    // Only the first endpoint is used; with none, the setting keeps its default.
    if (!config.updater.endpoints.empty())
      settings.endpoint = config.updater.endpoints.front();
    settings.pubkey = config.updater.pubkey;
    settings.ca_file = config.updater.ca_file;
    settings.current_version = config.version;
    settings.cache_dir = updates_cache(config.identifier);
    // Taken now: once renamed over, the running file's link reads "(deleted)".
    std::error_code ec;
    // This form of read_symlink reports through `ec` instead of throwing; if the link cannot be
    // read, the path is empty.
    settings.executable =
        m_executable ? *m_executable : std::filesystem::read_symlink("/proc/self/exe", ec);
    m_updater.emplace(app.pool(), std::move(settings));
  }

private:
  void check(std::shared_ptr<Answer> answer) {
    m_updater->check([answer = std::move(answer)](Result<std::optional<updater::Offer>> offer) {
      if (!offer)
        return answer->reject(offer.error());
      // Finding no offer is a success and resolves as null; only a failed check rejects.
      answer->resolve(*offer ? updater::offer_json(**offer) : "null");
    });
  }

  void download(Application &app, DesktopWindow &caller, const json::Value &args,
                std::shared_ptr<Answer> answer) {
    auto id = id_arg(args, "plugin:updater|download");
    if (!id)
      return answer->reject(id.error());
    // The window is kept by label and looked up again for each event, since it may close during
    // the download; events for a closed window are dropped.
    auto on_event = [alive = m_alive, &app, label = caller.label()](const auto &event) {
      // The payload is made before the hand-over, so the posted function needs nothing from
      // `event`, which is only a reference.
      run_on_main([alive, &app, label, payload = updater::download_event_json(event)] {
        if (!*alive)
          return;
        if (DesktopWindow *window = app.desktop_window(label))
          window->deliver("update-download", payload);
      });
    };
    m_updater->download(*id, on_event, [answer = std::move(answer)](const Result<void> &done) {
      if (!done)
        return answer->reject(done.error());
      answer->resolve("null");
    });
  }

  void install(Application &app, DesktopWindow &caller, const json::Value &args,
               std::shared_ptr<Answer> answer) {
    auto id = id_arg(args, "plugin:updater|install");
    if (!id)
      return answer->reject(id.error());
    // The new version reads the window states as it starts: they are written first, on the
    // GTK thread, while the updater's thread waits.
    auto save_states = [alive = m_alive, &app, label = caller.label()] {
      // Shared, because the wait below may give up first and the posted function must still have a
      // promise to set.
      auto saved = std::make_shared<std::promise<void>>();
      run_on_main([saved, alive, &app, label] {
        // The flag is tested before each use of `app`; once it is false, all three pointers stay
        // null and nothing is saved.
        Service *states = *alive ? app.service("window-state") : nullptr;
        const Operation *save = states ? states->operation("save_window_state") : nullptr;
        DesktopWindow *window = *alive ? app.desktop_window(label) : nullptr;
        // The result is dropped, so the updater is not told of a failed save.
        if (save && window && states->offered(app))
          (void)save->call(app, *window, json::Value::object());
        // Set even when nothing was saved; otherwise the updater's thread would wait the full ten
        // seconds.
        saved->set_value();
      });
      // Bounded: a loop that is already ending does not answer.
      (void)saved->get_future().wait_for(std::chrono::seconds(10));
    };
    m_updater->install(*id, app, save_states,
                       [answer = std::move(answer)](const Result<void> &done) {
                         if (!done)
                           return answer->reject(done.error());
                         answer->resolve("null");
                       });
  }

  std::optional<std::filesystem::path> m_executable;
  std::optional<updater::Updater> m_updater;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace

std::unique_ptr<Service> updater_service(std::optional<std::filesystem::path> executable) {
  return std::make_unique<UpdaterService>(std::move(executable));
}

} // namespace tsl::desktop
