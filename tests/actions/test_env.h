// What the action tests add to the test world: stand-in programs in its stand-in folder (first on
// PATH), desktop entries and a mimeapps.list that make them the handlers, and helpers to read what
// the stand-ins recorded and to count descriptors and children.
#pragma once

#include "commands/dispatcher.h"
#include "program/command_table.h"
#include "support/fake_app.h"
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tsl::testing {

struct ActionWorld {
  TempDir root;                             // the tests' own files
  std::filesystem::path bin, records, home; // bin: the test world's stand-in folder
};

// Set up once per test process, before any GIO call.
ActionWorld &action_world();

// Puts a stand-in (a script of tests/actions/standins) into the bin folder under this name.
void install_standin(const std::string &script, const std::string &name);

// The argv lists recorded by the stand-in of this name, in no set order; waits up to `limit`
// until at least `count` are there.
std::vector<std::vector<std::string>>
recorded(const std::string &name, std::size_t count = 1,
         std::chrono::milliseconds limit = std::chrono::seconds(20));
void clear_records();

// Waits until pred holds, up to a generous limit; the last answer of pred.
bool eventually(const std::function<bool()> &pred,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

std::size_t open_descriptor_count();
// Children of this process that are zombies, and all children.
std::size_t zombie_children();
std::size_t child_count();
// Waits until this process has no child and no descriptor that leads to one (a pipe or a pidfd
// of its own making): everything the runs held has been given back.
bool children_gone(std::chrono::milliseconds limit = std::chrono::seconds(20));

// A dispatcher over the real command table with a fake app, and a way to call it.
struct Bench {
  // A pool of so many workers at most: a command that held one while it waits shows.
  explicit Bench(std::size_t max_workers = 512) : pool(2, max_workers) {}
  FakeApp app{action_world().home / "data"};
  commands::TaskPool pool;
  commands::Dispatcher dispatcher{app, pool, program::command_table()};

  struct Answer {
    bool ok;
    std::string text;
  };
  std::shared_ptr<CapturedReply> send(const std::string &name, const std::string &args_json);
  Answer call(const std::string &name, const std::string &args_json,
              std::chrono::milliseconds limit = std::chrono::seconds(30));
};

} // namespace tsl::testing
