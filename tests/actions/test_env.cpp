#include "test_env.h"

#include "platform/process.h"
#include "support/test_world.h"
#include "json/reader.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace tsl::testing {

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path &path, const std::string &text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_all(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_desktop_entries(ActionWorld &w) {
  auto apps = test_world().data_home / "applications";
  auto entry = [&](const std::string &id, const std::string &body) {
    write_file(apps / id, "[Desktop Entry]\nType=Application\n" + body);
  };
  entry("fakebrowser.desktop",
        "Name=Fake Browser\nExec=" + (w.bin / "fakebrowser").string() +
            " --new-window %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  // The program's path contains a space, so it is quoted in Exec; unquoted, it would be split into
  // two arguments.
  entry("firefox-test.desktop", "Name=Firefox Test\nExec=\"" + (w.bin / "fire fox").string() +
                                    "\" %U\nCategories=Network;WebBrowser;\n");
  entry("fakeopener.desktop", "Name=Opener\nExec=" + (w.bin / "fakeopener").string() +
                                  " %f\nMimeType=text/plain;inode/directory;\nNoDisplay=true\n");
  write_file(test_world().config_home / "mimeapps.list",
             "[Default Applications]\nx-scheme-handler/http=fakebrowser.desktop\n"
             "x-scheme-handler/https=fakebrowser.desktop\ntext/plain=fakeopener.desktop\n"
             "inode/directory=fakeopener.desktop\n");
}

void copy_standin(const fs::path &bin, const std::string &script, const std::string &name) {
  auto target = bin / name;
  // Overwriting lets a test install another script under a name that is already taken.
  fs::copy_file(fs::path(TSL_STANDIN_DIR) / script, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, fs::perms::owner_all);
}

// The pipes and pidfds this process holds: what leads to its children.
std::set<std::string> plumbing() {
  // Each entry joins the descriptor number and the link target, so a new pipe that reuses an old
  // number still differs by its inode.
  std::set<std::string> out;
  for (const auto &e : fs::directory_iterator("/proc/self/fd")) {
    // A descriptor may close between the listing and this read; the error then leaves an empty
    // target, which matches neither kind.
    std::error_code ec;
    auto target = fs::read_symlink(e.path(), ec).string();
    if (target.rfind("pipe:", 0) == 0 || target == "anon_inode:[pidfd]")
      out.insert(e.path().filename().string() + " " + target);
  }
  return out;
}

// Those it was started with (a pipe its parent left open is none of ours).
const std::set<std::string> &inherited_plumbing() {
  // The first call fixes the snapshot for good. A pipe opened before that call would count as
  // inherited, which is why action_world() calls this during set-up.
  static const std::set<std::string> at_start = plumbing();
  return at_start;
}

} // namespace

ActionWorld &action_world() {
  // The world is allocated once and never deleted, so no destructor runs for it at exit; the
  // atexit handler below removes its folder instead.
  static ActionWorld *world = [] {
    const auto &base = test_world();
    auto *w = new ActionWorld;
    w->home = base.home;
    w->bin = base.standins;
    w->records = w->root.path() / "records";
    fs::create_directories(w->records);
    // Set in this process's own environment, so that children started later inherit it.
    setenv("TSL_RECORD_DIR", w->records.c_str(), 1);
    copy_standin(w->bin, "cmd.sh", "cmd");
    copy_standin(w->bin, "record.sh", "fakebrowser");
    copy_standin(w->bin, "record.sh", "fire fox");
    copy_standin(w->bin, "record.sh", "fakeopener");
    write_desktop_entries(*w);
    platform::ignore_sigpipe();
    inherited_plumbing();
    std::atexit([] {
      // The error code keeps a failed removal from throwing inside an exit handler.
      std::error_code ec;
      fs::remove_all(action_world().root.path(), ec);
    });
    return w;
  }();
  return *world;
}

void install_standin(const std::string &script, const std::string &name) {
  copy_standin(action_world().bin, script, name);
}

std::vector<std::vector<std::string>> recorded(const std::string &name, std::size_t count,
                                               std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  std::vector<std::vector<std::string>> out;
  while (true) {
    // Each pass reads the folder afresh, so records found earlier are not counted twice.
    out.clear();
    for (const auto &e : fs::directory_iterator(action_world().records)) {
      auto file = e.path().filename().string();
      // The dot belongs to the match: records of "cmd" are found, but not those of a program
      // called "cmdline".
      if (file.rfind(name + ".", 0) != 0)
        continue;
      std::vector<std::string> argv;
      std::string data = read_all(e.path()), item;
      // Every argument ends with a NUL, so "a\0b c\0" gives {"a", "b c"} and an empty argument
      // survives. Bytes after the last NUL are dropped.
      for (char c : data) {
        if (c == '\0') {
          argv.push_back(item);
          item.clear();
        } else {
          item += c;
        }
      }
      out.push_back(argv);
    }
    // On a timeout the caller gets what is there, perhaps fewer than count; with a count of 0 the
    // first pass returns at once.
    if (out.size() >= count || std::chrono::steady_clock::now() > until)
      return out;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void clear_records() {
  for (const auto &e : fs::directory_iterator(action_world().records))
    fs::remove(e.path());
}

bool eventually(const std::function<bool()> &pred, std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    // The condition is tried once more after the deadline, so a change during the last sleep still
    // counts.
    if (std::chrono::steady_clock::now() > until)
      return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::size_t open_descriptor_count() {
  // The listing holds a descriptor of its own, which is counted too; compare results of this
  // function only with each other.
  std::size_t n = 0;
  for (const auto &e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

namespace {

// Children of this process from /proc: (pid, state).
std::vector<char> child_states() {
  // Only the state letters are returned, one for each direct child; grandchildren are left out.
  std::vector<char> states;
  std::string self = std::to_string(getpid());
  for (const auto &e : fs::directory_iterator("/proc")) {
    auto name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    // A process that ended since the listing gives an empty text, which the check for the bracket
    // skips.
    std::string stat = read_all(e.path() / "stat");
    // The name in brackets may itself hold spaces and brackets, so the last one is sought: "12 (a)
    // b) S 7" leaves "S 7", the state and the parent's pid.
    auto close = stat.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    std::string ppid;
    rest >> state >> ppid;
    if (ppid == self)
      states.push_back(state);
  }
  return states;
}

} // namespace

std::size_t zombie_children() {
  std::size_t n = 0;
  for (char s : child_states())
    n += s == 'Z';
  return n;
}

// Zombies count as well, so this reaches zero only once every child has been waited for.
std::size_t child_count() { return child_states().size(); }

bool children_gone(std::chrono::milliseconds limit) {
  // The sets must be equal, so closing an inherited pipe would also keep this false until the
  // limit.
  return eventually([] { return child_count() == 0 && plumbing() == inherited_plumbing(); }, limit);
}

std::shared_ptr<CapturedReply> Bench::send(const std::string &name, const std::string &args_json) {
  auto reply = std::make_shared<CapturedReply>();
  auto payload = json::parse(args_json, json::Mode::Arguments);
  // The failure is recorded without stopping, and the call goes on with a default value, so the
  // caller still gets a reply object.
  if (!payload)
    ADD_FAILURE() << "bad test JSON: " << args_json;
  commands::Call call{name, payload ? *payload : json::Value(), "main",
                      std::make_shared<commands::Answer>(reply)};
  // False would mean that the command table does not know the name.
  EXPECT_TRUE(dispatcher.invoke_handler(call));
  return reply;
}

Bench::Answer Bench::call(const std::string &name, const std::string &args_json,
                          std::chrono::milliseconds limit) {
  auto reply = send(name, args_json);
  // A timeout looks like a rejection with this marker text, so tests that expect an error should
  // compare the text too.
  if (!reply->wait(limit))
    return {false, "<no answer>"};
  return {reply->ok(), reply->text()};
}

} // namespace tsl::testing
