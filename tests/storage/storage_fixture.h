// A data directory of the test's own behind the real dispatcher and command table.
#pragma once

#include "commands/dispatcher.h"
#include "program/command_table.h"
#include "support/fake_app.h"
#include "support/temp_dir.h"
#include "json/reader.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace tsl::testing {

namespace fs = std::filesystem;

// What a command answered. On success text is JSON, such as null for a save; on failure it is the
// bare message without quotes.
struct Answered {
  bool ok;
  std::string text;
};

// A file that cannot be opened gives an empty string, the same as an empty file, so tests check
// existence separately.
inline std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void put_file(const fs::path &p, const std::string &text) {
  fs::create_directories(p.parent_path());
  // The unnamed stream closes at the end of this statement, so the content is on file before the
  // next command reads it. Earlier content is replaced.
  std::ofstream(p, std::ios::binary) << text;
}

// Every entry under a folder with the content of its files, to show that nothing changed.
inline std::map<std::string, std::string> snapshot(const fs::path &root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root))
    return out;
  for (const auto &e : fs::recursive_directory_iterator(root))
    out[e.path().string()] = e.is_regular_file() ? read_file(e.path()) : "<dir>";
  return out;
}

// Members are built in the order written: data needs tmp, and dispatcher needs app and pool. They
// are destroyed in reverse, so the temporary directory outlives the rest.
class StorageTest : public ::testing::Test {
protected:
  TempDir tmp;
  fs::path data = tmp.path() / "data" / "Tessaline";
  FakeApp app{data};
  commands::TaskPool pool{1, 8};
  commands::Dispatcher dispatcher{app, pool, program::command_table()};

  Answered call(const std::string &name, const std::string &args_json = "{}") {
    auto args = json::parse(args_json, json::Mode::Arguments);
    EXPECT_TRUE(args.ok()) << args_json;
    return send(name, std::move(args).value());
  }
  Answered call_bytes(const std::string &name) { return send(name, commands::Bytes{"\x01\x02"}); }

  Answered send(const std::string &name, std::variant<json::Value, commands::Bytes> payload) {
    auto reply = std::make_shared<CapturedReply>();
    commands::Call c{name, std::move(payload), "main", std::make_shared<commands::Answer>(reply)};
    EXPECT_TRUE(dispatcher.invoke_handler(c)) << name;
    // The reply is waited for before its fields are read, as a handler need not have answered when
    // the dispatcher returns.
    EXPECT_TRUE(reply->wait()) << name;
    return {reply->ok(), reply->text()};
  }
};

} // namespace tsl::testing
