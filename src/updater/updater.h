// The program's own updater: it reads the release manifest over HTTPS, offers a newer version,
// downloads its package into the cache folder and checks its minisign signature, and installs it
// by replacing the running executable and starting the new one. No GTK: the shell's updater
// service (desktop/services/updater.cpp) hands the pages' calls to it.
#pragma once

#include "commands/task_pool.h"
#include "core/app.h"
#include "core/result.h"
#include "json/value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tsl::updater {

// The answer of every call of a build that has no manifest address.
inline constexpr std::string_view not_configured_text = "Updates are not configured in this build";

struct Settings {
  std::string endpoint;               // https, ending in "latest.json"; empty: not configured
  std::string pubkey;                 // the base64 text of a minisign public-key file
  std::optional<std::string> ca_file; // none: the system's store
  std::string current_version;
  std::string target = "linux-x86_64";
  std::filesystem::path cache_dir;  // downloaded packages are kept here
  std::filesystem::path executable; // what install replaces and starts
  uint64_t check_timeout_seconds = 30;
  uint64_t download_timeout_seconds = 3600;
  uint64_t max_manifest_bytes = 1 << 20;
  uint64_t max_package_bytes = uint64_t(512) << 20;
};

// A newer version on offer; `id` names it in download and install.
struct Offer {
  uint64_t id = 0;
  std::string current_version;
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> body;
  json::Value raw;
};
// {"id","currentVersion","version","date","body","rawJson"}
std::string offer_json(const Offer &offer);

struct DownloadEvent {
  enum class Kind { Started, Progress, Finished };
  uint64_t id = 0;
  Kind kind = Kind::Started;
  uint64_t chunk_length = 0; // with Progress
};
// {"id","event"} and, with Progress, "chunkLength".
std::string download_event_json(const DownloadEvent &event);

// The step of install that touches the executable: the package goes to a temporary file beside
// it, which is flushed, made executable and renamed over it. A folder that cannot be written
// (installed by a package manager) gives a text that says so, and nothing changes.
Result<void> replace_executable(const std::filesystem::path &package,
                                const std::filesystem::path &executable);

class Updater {
public:
  Updater(commands::TaskPool &pool, Settings settings);
  ~Updater();
  Updater(const Updater &) = delete;
  Updater &operator=(const Updater &) = delete;

  const Settings &settings() const;

  // The offer of a version newer than the running one, or none. Any thread may be the caller;
  // `done` runs on a thread of the pool. The partial files of downloads whose process has ended
  // (a crash) are removed first.
  void check(std::function<void(Result<std::optional<Offer>>)> done);

  // Streams the offer's package into the cache folder and verifies it before Finished; a package
  // that fails is not kept.
  void download(uint64_t id, std::function<void(const DownloadEvent &)> on_event,
                std::function<void(Result<void>)> done);

  // Verifies the downloaded package again, puts it in place of the executable (the whole old or
  // the whole new file, never half of one), runs `before_start`, starts the new executable
  // detached with no arguments and asks `app` to end with code 0. Nothing changes on a failure,
  // but a package that fails the check is removed from the cache.
  void install(uint64_t id, App &app, std::function<void()> before_start,
               std::function<void(Result<void>)> done);

  struct State;

private:
  std::shared_ptr<State> m_state;
};

} // namespace tsl::updater
