// The updater end to end against a local HTTPS server: what is offered, the download and its
// signature checks, and the install that starts the new executable.
#include "support/fake_app.h"
#include "updater_fixture.h"

#include <csignal>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tsl::updater {
namespace {

using namespace std::chrono_literals;

template <class F> bool eventually(F done, std::chrono::seconds bound = 30s) {
  auto until = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The new version: a program that leaves a mark where the test looks for it.
fs::path make_package(const fs::path &dir, const fs::path &mark, const std::string &padding = "") {
  fs::create_directories(dir);
  fs::path package = dir / "tessaline-new";
  write_file(package,
             "#!/bin/sh\necho \"started $#\" > '" + mark.string() + "'\n# " + padding + "\n");
  return package;
}

TEST_F(UpdaterTest, OffersOnlyANewerVersion) {
  Updater updater(m_pool, settings());
  for (const char *version : {"1.5.0", "1.4.9", "1.5.0-rc.1"}) {
    publish(version, s_server->url("/pkg/p"), "sig");
    auto offer = check(updater);
    ASSERT_TRUE(offer) << offer.error();
    EXPECT_FALSE(*offer) << version;
  }
  publish("1.6.0", s_server->url("/pkg/p"), "sig");
  auto first = check(updater), second = check(updater);
  ASSERT_TRUE(first && *first && second && *second);
  const Offer &offer = **first;
  EXPECT_EQ(offer.current_version, "1.5.0");
  EXPECT_EQ(offer.version, "1.6.0");
  EXPECT_EQ(offer.date, "2026-12-01T00:00:00Z");
  EXPECT_EQ(offer.body, "What is new");
  ASSERT_NE(offer.raw.find("platforms"), nullptr);
  EXPECT_NE((*second)->id, offer.id) << "every check makes an update object of its own";
}

TEST_F(UpdaterTest, DownloadsVerifiesAndInstallsTheNewExecutable) {
  // minisign's default (prehashed) signature, and the legacy one over the whole file.
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy signature" : "prehashed signature");
    testing::TempDir here;
    Settings s = settings();
    s.cache_dir = here.path() / "cache";
    s.executable = here.path() / "bin" / "tessaline";
    fs::create_directories(s.executable.parent_path());
    write_file(s.executable, "old");
    fs::path mark = here.path() / "mark";
    // Large enough to come in several chunks.
    auto package = make_package(here.path() / "release", mark, std::string(300000, 'x'));
    s_server->set("/pkg/tessaline-1.6.0", {200, read_file(package), {}});
    publish("1.6.0", s_server->url("/pkg/tessaline-1.6.0"),
            sign(package, *s_trusted, comment_for("1.6.0"), legacy));

    // An earlier release's package gives way to the new one.
    fs::create_directories(s.cache_dir);
    write_file(s.cache_dir / "tessaline-1.5.9", "older");
    Updater updater(m_pool, s);
    auto offer = check(updater);
    ASSERT_TRUE(offer && *offer) << (offer ? "nothing offered" : offer.error());
    uint64_t id = (*offer)->id;
    m_events.clear();
    auto done = download(updater, id);
    ASSERT_TRUE(done) << done.error();

    ASSERT_GE(m_events.size(), 3u);
    EXPECT_EQ(m_events.front().kind, DownloadEvent::Kind::Started);
    EXPECT_EQ(m_events.back().kind, DownloadEvent::Kind::Finished);
    uint64_t total = 0;
    for (size_t i = 1; i + 1 < m_events.size(); ++i) {
      EXPECT_EQ(m_events[i].kind, DownloadEvent::Kind::Progress);
      total += m_events[i].chunk_length;
    }
    for (const auto &e : m_events)
      EXPECT_EQ(e.id, id);
    EXPECT_EQ(total, fs::file_size(package));
    std::vector<fs::path> kept(fs::directory_iterator(s.cache_dir), {});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), read_file(package));

    testing::FakeApp app(here.path() / "data");
    std::promise<Result<void>> installed;
    bool states_written_before_start = false;
    updater.install(
        id, app, [&] { states_written_before_start = !fs::exists(mark); },
        [&](Result<void> r) { installed.set_value(std::move(r)); });
    auto result = installed.get_future();
    ASSERT_EQ(result.wait_for(60s), std::future_status::ready);
    auto r = result.get();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(app.exit_code, 0);
    EXPECT_TRUE(states_written_before_start);
    EXPECT_EQ(read_file(s.executable), read_file(package));
    EXPECT_TRUE((fs::status(s.executable).permissions() & fs::perms::owner_exec) !=
                fs::perms::none);
    // Started with no arguments, and nothing of the install left beside it.
    EXPECT_TRUE(eventually([&] { return read_file(mark) == "started 0\n"; })) << read_file(mark);
    std::vector<fs::path> beside(fs::directory_iterator(s.executable.parent_path()), {});
    EXPECT_EQ(beside, std::vector<fs::path>{s.executable});
  }
}

TEST_F(UpdaterTest, RefusesPackagesThatAreNotTheSignedRelease) {
  struct Case {
    const char *name;
    const KeyPair *key;
    std::string comment;
    bool tampered;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"another key's signature", s_foreign, comment_for("1.6.0"), false,
       "The update package is signed with another key"},
      {"a tampered package", s_trusted, comment_for("1.6.0"), true,
       "The update package does not match its signature"},
      {"an older version's signature", s_trusted, comment_for("1.4.0"), false,
       "The update package is signed as version 1.4.0, not 1.6.0"},
      {"another target's signature", s_trusted, comment_for("1.6.0", "linux-aarch64"), false,
       "The update package is signed for linux-aarch64, not linux-x86_64"},
      {"a comment without the version", s_trusted, "target:linux-x86_64", false,
       "The update signature does not name its version and target"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir here;
    Settings s = settings();
    s.cache_dir = here.path() / "cache";
    auto package = make_package(here.path(), here.path() / "mark");
    std::string signature = sign(package, *c.key, c.comment);
    std::string served = read_file(package);
    if (c.tampered)
      served[served.size() / 2] ^= 1;
    s_server->set("/pkg/refused", {200, served, {}});
    publish("1.6.0", s_server->url("/pkg/refused"), signature);
    Updater updater(m_pool, s);
    auto offer = check(updater);
    ASSERT_TRUE(offer && *offer);
    m_events.clear();
    auto done = download(updater, (*offer)->id);
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().starts_with(c.fault)) << done.error();
    for (const auto &e : m_events)
      EXPECT_NE(e.kind, DownloadEvent::Kind::Finished);
    EXPECT_TRUE(fs::is_empty(s.cache_dir)) << "a refused package is not kept";
    // Nothing downloaded, nothing to install.
    testing::FakeApp app(here.path() / "data");
    std::promise<Result<void>> installed;
    updater.install((*offer)->id, app, nullptr,
                    [&](Result<void> r) { installed.set_value(std::move(r)); });
    auto r = installed.get_future().get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "The update 1.6.0 has not been downloaded");
    EXPECT_FALSE(app.exit_code);
  }
}

TEST_F(UpdaterTest, AKeptPackageThatFailsItsCheckAtInstallIsRemoved) {
  Settings s = settings();
  fs::create_directories(s.executable.parent_path());
  write_file(s.executable, "old");
  auto package = make_package(m_dir.path() / "release", m_dir.path() / "mark");
  s_server->set("/pkg/kept", {200, read_file(package), {}});
  publish("1.6.0", s_server->url("/pkg/kept"), sign(package, *s_trusted, comment_for("1.6.0")));
  Updater updater(m_pool, s);
  auto offer = check(updater);
  ASSERT_TRUE(offer && *offer);
  auto done = download(updater, (*offer)->id);
  ASSERT_TRUE(done) << done.error();
  // Changed in the cache after its download.
  const fs::path kept = s.cache_dir / "tessaline-1.6.0";
  ASSERT_TRUE(fs::exists(kept));
  write_file(kept, read_file(kept) + "#");

  testing::FakeApp app(m_dir.path() / "data");
  for (const std::string fault : {"The update package does not match its signature",
                                  "The update 1.6.0 has not been downloaded"}) {
    std::promise<Result<void>> installed;
    updater.install((*offer)->id, app, nullptr,
                    [&](Result<void> r) { installed.set_value(std::move(r)); });
    auto r = installed.get_future().get();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(fault)) << r.error();
    EXPECT_TRUE(fs::is_empty(s.cache_dir)) << "a package that fails its check is not kept";
  }
  EXPECT_EQ(read_file(s.executable), "old");
  EXPECT_FALSE(app.exit_code);
}

// A crash leaves the partial file of its download behind: the next check removes it once the
// process its name gives has gone, and leaves the file of a download still under way.
TEST_F(UpdaterTest, TheNextCheckRemovesTheFilesOfDownloadsWhoseProcessHasGone) {
  pid_t ended = ::fork();
  if (ended == 0)
    _exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  // Another instance of the program, downloading now.
  pid_t running = ::fork();
  if (running == 0) {
    ::pause();
    _exit(0);
  }
  ASSERT_GT(running, 0);

  Settings s = settings();
  auto partial = [&](pid_t pid) { return ".tessaline-1.6.0." + std::to_string(pid) + ".1.part"; };
  const std::set<std::string> left = {partial(running), "tessaline-1.5.9"};
  fs::create_directories(s.cache_dir);
  for (const auto &name : left)
    write_file(s.cache_dir / name, "part");
  write_file(s.cache_dir / partial(ended), "part");
  publish("1.5.0", s_server->url("/pkg/p"), "sig");
  Updater updater(m_pool, s);
  auto offer = check(updater);
  EXPECT_TRUE(offer) << offer.error(); // the child below is ended either way
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(s.cache_dir))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, left);
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
}

TEST_F(UpdaterTest, ManifestFailuresRejectWithAClearText) {
  int closed_port;
  {
    testing::HttpsServer gone(dir() / "server.pem", dir() / "server.key");
    closed_port = gone.port();
  }
  s_server->set("/v/500/latest.json", {500, "oops", {}});
  s_server->set("/v/bad/latest.json", {200, "{\"version\":", {}});
  s_server->set("/v/big/latest.json", {200, std::string((1 << 20) + 1, ' '), {}});
  s_server->set("/v/hop/latest.json", {302, "", {"Location: http://127.0.0.1:9/latest.json"}});
  struct Case {
    std::string endpoint;
    std::string fault; // the start of the rejection's text
  };
  const std::string fetch = "Failed to fetch the update manifest: ";
  const std::vector<Case> cases = {
      {s_server->url("/v/500/latest.json"), fetch + "HTTP 500"},
      {s_server->url("/v/missing/latest.json"), fetch + "HTTP 404"},
      {s_server->url("/v/bad/latest.json"), "The update manifest is malformed: "},
      {s_server->url("/v/big/latest.json"), fetch + "the response is larger than 1048576 bytes"},
      {"https://127.0.0.1:" + std::to_string(closed_port) + "/latest.json", fetch},
      {"http://127.0.0.1:" + std::to_string(s_server->port()) + "/v/latest.json",
       fetch + "refused: http://127.0.0.1:"},
      {s_server->url("/v/hop/latest.json"),
       fetch + "refused: http://127.0.0.1:9/latest.json is not an https address"},
      {"", "Updates are not configured in this build"},
  };
  for (const auto &c : cases) {
    Settings s = settings();
    s.endpoint = c.endpoint;
    Updater updater(m_pool, s);
    auto offer = check(updater);
    ASSERT_FALSE(offer) << c.endpoint;
    EXPECT_TRUE(offer.error().starts_with(c.fault)) << c.endpoint << ": " << offer.error();
  }
  // Without the test CA the server is not trusted.
  Settings s = settings();
  s.ca_file.reset();
  publish("1.6.0", s_server->url("/pkg/p"), "sig");
  Updater untrusted(m_pool, s);
  auto offer = check(untrusted);
  ASSERT_FALSE(offer);
  EXPECT_TRUE(offer.error().starts_with(fetch)) << offer.error();
}

TEST_F(UpdaterTest, APackageAddressThatIsNotHttpsIsRefused) {
  auto package = make_package(m_dir.path(), m_dir.path() / "mark");
  publish("1.6.0", "http://127.0.0.1:" + std::to_string(s_server->port()) + "/pkg/p",
          sign(package, *s_trusted, comment_for("1.6.0")));
  Updater updater(m_pool, settings());
  auto offer = check(updater);
  ASSERT_TRUE(offer && *offer);
  auto done = download(updater, (*offer)->id);
  ASSERT_FALSE(done);
  EXPECT_TRUE(done.error().starts_with("Failed to download the update: refused: http://"))
      << done.error();
  EXPECT_EQ(s_server->requests("/pkg/p"), 0);
  auto unknown = download(updater, 9999);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "No update with id 9999 was offered");
}

} // namespace
} // namespace tsl::updater
