// What the updater tests share: the release server and an updater configured against it.
#pragma once

#include "support/release_server.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace tsl::updater {

namespace fs = std::filesystem;
using testing::KeyPair;
using testing::read_file;
using testing::write_file;

// One release server serves the whole suite, while the task pool, the temporary folder and the
// list of events are new for each test. A test builds an Updater from settings() and calls it
// through check() and download(), which turn the callbacks into return values.
class UpdaterTest : public ::testing::Test {
protected:
  static inline std::unique_ptr<testing::ReleaseServer> s_release;
  // These point into the object s_release owns, so they may be used only between SetUpTestSuite
  // and TearDownTestSuite.
  static inline testing::HttpsServer *s_server = nullptr;
  static inline const KeyPair *s_trusted = nullptr, *s_foreign = nullptr;

  static void SetUpTestSuite() {
    s_release = std::make_unique<testing::ReleaseServer>();
    s_server = &s_release->server();
    s_trusted = &s_release->trusted;
    s_foreign = &s_release->foreign;
  }
  static void TearDownTestSuite() { s_release.reset(); }

  static fs::path dir() { return s_release->dir(); }
  static std::string sign(const fs::path &file, const KeyPair &key, const std::string &comment,
                          bool legacy = false) {
    return s_release->sign(file, key, comment, legacy);
  }
  static std::string comment_for(const std::string &version,
                                 const std::string &target = "linux-x86_64") {
    return testing::ReleaseServer::comment_for(version, target);
  }
  void publish(const std::string &version, const std::string &package_url,
               const std::string &signature) {
    s_release->publish(version, package_url, signature);
  }

  Settings settings() {
    Settings s;
    s.endpoint = s_server->url("/v/latest.json");
    s.pubkey = s_trusted->config_text();
    s.ca_file = (dir() / "ca.pem").string();
    s.current_version = "1.5.0";
    // The cache and the executable are only named here, not created; both lie in the test's own
    // folder.
    s.cache_dir = m_dir.path() / "cache";
    s.executable = m_dir.path() / "bin" / "tessaline";
    s.check_timeout_seconds = 20;
    s.download_timeout_seconds = 60;
    return s;
  }

  Result<std::optional<Offer>> check(Updater &u) {
    std::promise<Result<std::optional<Offer>>> p;
    u.check([&](Result<std::optional<Offer>> r) { p.set_value(std::move(r)); });
    // Asking for the future after the call is fine: the promise keeps a result that was set
    // earlier. The 60 seconds exceed the 20 of check_timeout_seconds, which leaves the updater
    // time to report its own timeout first.
    auto f = p.get_future();
    if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
      return fail("the check never answered");
    return f.get();
  }

  // Collects the events of the downloads a test makes; nothing here clears it, so a second
  // download appends to the first one's events.
  std::vector<DownloadEvent> m_events;
  std::mutex m_events_mutex;

  Result<void> download(Updater &u, uint64_t id) {
    std::promise<Result<void>> p;
    u.download(
        id,
        [this](const DownloadEvent &e) {
          // The lock covers a callback that arrives on another thread than the test's.
          std::lock_guard lock(m_events_mutex);
          m_events.push_back(e);
        },
        [&](Result<void> r) { p.set_value(std::move(r)); });
    auto f = p.get_future();
    if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
      return fail("the download never answered");
    return f.get();
  }

  commands::TaskPool m_pool;
  testing::TempDir m_dir;
};

} // namespace tsl::updater
