// The temporary file of a save: its name fits wherever the record's own name fits, and what a
// save killed part-way leaves behind is removed the next time its folder is listed or a record
// in it is saved, but never the temporary file of a process that still runs.
#include "storage/file_io.h"
#include "storage/storage_fixture.h"

#include <gmock/gmock.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tsl;
using namespace tsl::testing;

namespace {

std::string workspace_json(const std::string &id) {
  return R"({"id":")" + id +
         R"(","name":"n","widgets":[],"layout":{"type":"grid"},"createdAt":"c","updatedAt":"u"})";
}

std::vector<std::string> names_in(const fs::path &dir) {
  std::vector<std::string> out;
  for (const auto &e : fs::directory_iterator(dir))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Saves the file in a child process that the file size limit kills in the middle of its write,
// as a kill or a crash would: its temporary file stays behind. Gives the child's pid.
pid_t save_killed_part_way(const fs::path &file) {
  pid_t pid = ::fork();
  if (pid == 0) {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    rlimit small{4, 4};
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::signal(SIGXFSZ, SIG_DFL);
    (void)storage::write_text_file(file, std::string(1000, 'x'));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
  return pid;
}

// A process that runs until the returned descriptor is closed.
struct LiveProcess {
  int fd[2];
  pid_t pid;
  LiveProcess() {
    EXPECT_EQ(::pipe(fd), 0);
    pid = ::fork();
    if (pid == 0) {
      ::close(fd[1]);
      char c;
      while (::read(fd[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(fd[0]);
  }
  ~LiveProcess() {
    ::close(fd[1]);
    ::waitpid(pid, nullptr, 0);
  }
};

} // namespace

TEST_F(StorageTest, IdsUpToTheLongestFileNameCanBeSavedAndLoaded) {
  for (std::size_t length : {1u, 40u, 233u, 240u, 250u}) {
    const std::string id(length, 'a');
    auto saved = call("save_workspace", "{\"workspace\":" + workspace_json(id) + "}");
    EXPECT_EQ(saved.text, "null") << length;
    EXPECT_EQ(call("load_workspace", R"({"id":")" + id + "\"}").ok, true) << length;
  }
  // A stem of many-byte characters is cut between characters, never inside one.
  std::string wide;
  while (wide.size() + 3 + 5 <= 255)
    wide += "\xE2\x82\xAC"; // the euro sign
  EXPECT_EQ(call("save_workspace", "{\"workspace\":" + workspace_json(wide) + "}").text, "null");
  EXPECT_EQ(names_in(data / "workspaces").size(), 6u);
}

TEST_F(StorageTest, WhatAKilledSaveLeftIsRemovedByTheNextListingOrSaveButNotALiveOnes) {
  struct Case {
    std::string what;
    fs::path folder;
    std::function<void()> next; // the listing or save after the kill
  };
  const Case cases[] = {
      {"listing the workspaces", data / "workspaces", [&] { call("load_workspaces"); }},
      {"saving the same workspace", data / "workspaces",
       [&] { call("save_workspace", "{\"workspace\":" + workspace_json("w") + "}"); }},
      {"listing the templates", data / "templates", [&] { call("load_templates"); }},
      {"saving the preferences", data,
       [&] {
         call(
             "save_preferences",
             R"({"preferences":{"autoStartMonitors":false,"showConsole":true,"checkForUpdatesAutomatically":false}})");
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.folder);
    auto file = c.folder / "w.json";
    put_file(file, workspace_json("w"));
    auto before = names_in(c.folder);
    pid_t dead = save_killed_part_way(file);
    std::vector<std::string> left;
    auto now = names_in(c.folder);
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(left));
    ASSERT_EQ(left.size(), 1u) << "the killed save left nothing behind";
    EXPECT_EQ(read_file(file), workspace_json("w"));

    // Another instance's save in progress, and files that only look alike.
    LiveProcess other;
    const std::string live = ".w." + std::to_string(other.pid) + ".0.tmp";
    const std::string lookalikes[] = {".w." + std::to_string(dead) + ".x.tmp",
                                      "w." + std::to_string(dead) + ".0.tmp",
                                      ".w." + std::to_string(dead) + ".0.tmp.json"};
    put_file(c.folder / live, "half");
    for (const auto &name : lookalikes)
      put_file(c.folder / name, "mine");

    c.next();
    auto after = names_in(c.folder);
    EXPECT_THAT(after, ::testing::Not(::testing::Contains(left[0])));
    EXPECT_THAT(after, ::testing::Contains(live));
    for (const auto &name : lookalikes)
      EXPECT_THAT(after, ::testing::Contains(name));
    fs::remove(c.folder / live);
    for (const auto &name : lookalikes)
      fs::remove(c.folder / name);
  }
}
