/*
 * Runs the workspace and template commands against real folders and checks the stored bytes, the
 * order of listings, the exact error texts and what stays untouched. Each record lives in a file
 * named after its id, and loading, saving and deleting go by that name, while a listing reads the
 * json files of the folder whatever ids they hold. Both kinds share the rules for ids but differ
 * in listing: workspaces come newest first and report bad files on standard error, templates come
 * by name and skip them silently. Tests that need another data directory build a second dispatcher
 * on the fixture's pool.
 */
#include "records/fixture.h"
#include "storage/storage_fixture.h"

#include <gmock/gmock.h>

using namespace tsl;
using namespace tsl::testing;
using ::testing::HasSubstr;

namespace {

// The id is pasted in without escaping, so it must need none. Further members in extra have to
// start with a comma, because they land right before the closing brace.
std::string ws_json(const std::string &id, const std::string &created,
                    const std::string &extra = "") {
  return R"({"id":")" + id + R"(","name":"n","widgets":[],"layout":{"type":"grid"},"createdAt":")" +
         created + R"(","updatedAt":"u")" + extra + "}";
}

// Follows the same pasting rules as the workspace text; extra can also repeat a key to make a
// record invalid.
std::string tpl_json(const std::string &id, const std::string &name,
                     const std::string &extra = "") {
  return R"({"id":")" + id + R"(","slug":"s","name":")" + name +
         R"(","appearance":{"color":"c","backgroundColor":"b"},"action":{"type":"none"},"createdAt":"c","updatedAt":"u")" +
         extra + "}";
}

// The ids of a listing answer, in order.
std::vector<std::string> ids(const std::string &answer) {
  // Repeated ids are kept, so a test can see two files that hold the same one.
  std::vector<std::string> out;
  auto list = json::parse(answer, json::Mode::Arguments);
  for (const auto &item : list->as_array())
    out.push_back(item.find("id")->as_string());
  return out;
}

} // namespace

TEST_F(StorageTest, FreshDataDirectoryAnswersEmptyListsAndCreatesTheDirectories) {
  EXPECT_EQ(call("load_workspaces").text, "[]");
  EXPECT_TRUE(fs::is_directory(data / "workspaces"));
  auto dir = call("get_templates_directory");
  EXPECT_TRUE(dir.ok);
  EXPECT_EQ(dir.text, json::quote((data / "templates").string()));
  EXPECT_TRUE(fs::is_directory(data / "templates"));
  EXPECT_EQ(call("load_templates").text, "[]");
  // A missing record is an error for a load but not for a delete, which answers null because the
  // file is gone either way.
  auto missing = call("load_workspace", R"({"id":"nope"})");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, "Failed to read workspace file: No such file or directory (os error 2)");
  EXPECT_EQ(call("load_template", R"({"id":"nope"})").text,
            "Failed to read template file: No such file or directory (os error 2)");
  EXPECT_EQ(call("delete_workspace", R"({"id":"nope"})").text, "null");
  EXPECT_EQ(call("delete_template", R"({"id":"nope"})").text, "null");
}

// The example files serve as both input and expected output, which pins indentation, member order
// and the end of the file.
TEST_F(StorageTest, SavedRecordsAreTheExampleFilesByteForByte) {
  std::string workspace = fixture("example-workspace-dev.json");
  std::string with_page_flag = workspace;
  // Position 1 is just behind the opening brace, so the added member comes first and brings its
  // own comma. It must not reach the file.
  with_page_flag.insert(1, "\"hidden\": true,");
  EXPECT_EQ(call("save_workspace", "{\"workspace\":" + with_page_flag + "}").text, "null");
  EXPECT_EQ(read_file(data / "workspaces" / "example-workspace-dev.json"), workspace);
  auto loaded = call("load_workspace", R"({"id":"example-workspace-dev"})");
  EXPECT_EQ(loaded.text, json::write(*json::parse(workspace), json::Writer::Style::Compact));

  std::string tpl = fixture("001-template-title.json");
  std::string built_in = tpl;
  // A template's isBuiltIn is dropped on saving, whereas a theme's record keeps a member of that
  // name.
  built_in.insert(1, "\"isBuiltIn\": true,");
  EXPECT_EQ(call("save_template", "{\"template\":" + built_in + "}").text, "null");
  EXPECT_EQ(read_file(data / "templates" / "001-template-title.json"), tpl);
  EXPECT_EQ(call("load_template", R"({"id":"001-template-title"})").text,
            fixture("001-template-title.compact.json"));
  EXPECT_EQ(call("load_templates").text, "[" + fixture("001-template-title.compact.json") + "]");

  EXPECT_EQ(call("delete_workspace", R"({"id":"example-workspace-dev"})").text, "null");
  EXPECT_FALSE(fs::exists(data / "workspaces" / "example-workspace-dev.json"));
  EXPECT_EQ(call("delete_workspace", R"({"id":"example-workspace-dev"})").text, "null");
}

TEST_F(StorageTest, WorkspaceListingReadsJsonEntriesNewestFirstAndReportsTheRest) {
  // The file a.json holds the id b, which shows below that a listing does not depend on names
  // matching ids.
  fs::path dir = data / "workspaces";
  put_file(dir / "a.json", ws_json("b", "2025-01-02T10:00:00.000Z"));
  put_file(dir / "x.y.json", ws_json("y", "2025-01-10T08:00:00.000Z"));
  put_file(dir / "old.json", ws_json("old", "2024-12-31T23:59:59.999Z"));
  // This time is a beginning of b's time. Compared as text the shorter one is smaller, so in
  // newest-first order it comes right after b.
  put_file(dir / "prefix.json", ws_json("prefix", "2025-01-02T10"));
  // These names do not end in a lower-case json extension; .json itself is a hidden file without
  // one. Their time of 9999 would put them at the top of the list if they were read.
  for (const char *ignored : {"notes.txt", "x.JSON", "x.json.bak", ".json", ".b.json.tmp-1f"})
    put_file(dir / ignored, ws_json("ignored", "9999"));
  // From here on come four entries that do have the extension but cannot be used: two fail while
  // reading, two while parsing.
  put_file(dir / "bad-utf8.json", "{\"id\":\"\xFF\"}");
  fs::create_directories(dir / "sub.json");
  put_file(dir / "bom.json", "\xEF\xBB\xBF" + ws_json("bom", "9"));
  put_file(dir / "missing.json", R"({"id":"m","name":"n"})");

  ::testing::internal::CaptureStderr();
  auto answer = call("load_workspaces");
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answer.ok);
  // One bad entry does not fail the listing; the good records are still answered in full.
  EXPECT_EQ(ids(answer.text), (std::vector<std::string>{"y", "b", "prefix", "old"}));
  EXPECT_THAT(err, HasSubstr("Impossible de lire le fichier \"" + (dir / "bad-utf8.json").string() +
                             "\": stream did not contain valid UTF-8\n"));
  EXPECT_THAT(err, HasSubstr("Impossible de lire le fichier \"" + (dir / "sub.json").string() +
                             "\": Is a directory (os error 21)\n"));
  EXPECT_THAT(err, HasSubstr("Erreur parse JSON for \"" + (dir / "bom.json").string() +
                             "\": expected value at line 1 column 1\n"));
  EXPECT_THAT(err, HasSubstr("Erreur parse JSON for \"" + (dir / "missing.json").string() +
                             "\": missing field `widgets` at line 1 column 21\n"));
  // One line for each of the four bad entries, and none for the ignored names.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4);

  // A file whose name is not its id: saving the id writes a file of its own beside it.
  EXPECT_EQ(
      call("save_workspace", "{\"workspace\":" + ws_json("b", "2025-01-02T10:00:00.000Z") + "}")
          .text,
      "null");
  ::testing::internal::CaptureStderr();
  // Both a.json and b.json now hold the id b with the same time, so it is listed twice.
  EXPECT_EQ(ids(call("load_workspaces").text),
            (std::vector<std::string>{"y", "b", "b", "prefix", "old"}));
  ::testing::internal::GetCapturedStderr();
  // Deleting goes by file name: b.json is removed, while a.json stays although its record has the
  // id b.
  call("delete_workspace", R"({"id":"b"})");
  EXPECT_TRUE(fs::exists(dir / "a.json"));
  EXPECT_FALSE(fs::exists(dir / "b.json"));
}

TEST_F(StorageTest, TemplateListingSortsByNameAndSkipsBadFilesSilently) {
  fs::path dir = data / "templates";
  // Names are compared by character code, so the empty name is first and capitals precede small
  // letters: empty, Alpha, alpha, beta gives the ids 4, 2, 3, 1.
  put_file(dir / "1.json", tpl_json("1", "beta"));
  put_file(dir / "2.json", tpl_json("2", "Alpha"));
  put_file(dir / "3.json", tpl_json("3", "alpha"));
  put_file(dir / "4.json", tpl_json("4", ""));
  // The next four files are each unusable in their own way: a repeated key, text after the record,
  // no action, and a broken UTF-8 sequence.
  put_file(dir / "dup.json", tpl_json("dup", "x", R"(,"id":"again")"));
  put_file(dir / "trail.json", tpl_json("trail", "x") + "{}");
  put_file(
      dir / "noaction.json",
      R"({"id":"n","slug":"s","name":"n","appearance":{"color":"c","backgroundColor":"b"},"createdAt":"c","updatedAt":"u"})");
  put_file(dir / "bad.json", "\xC3\x28");
  ::testing::internal::CaptureStderr();
  auto answer = call("load_templates");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ids(answer.text), (std::vector<std::string>{"4", "2", "3", "1"}));
  // Loading one template by id does name the fault the listing passed over. Column 144 is the end
  // of the second id key, before its value is read.
  EXPECT_EQ(call("load_template", R"({"id":"dup"})").text,
            "Failed to parse template: duplicate field `id` at line 1 column 144");
  // The record itself ends at column 142, so the first character behind it is at 143.
  EXPECT_EQ(call("load_template", R"({"id":"trail"})").text,
            "Failed to parse template: trailing characters at line 1 column 143");
  EXPECT_EQ(call("load_template", R"({"id":"bad"})").text,
            "Failed to read template file: stream did not contain valid UTF-8");

  // The array form of ten values is stored as an object, every member present.
  auto saved = call(
      "save_template",
      R"({"template":["arr","s","n",null,{"color":"c","backgroundColor":"b"},{"type":"none"},null,[],"c","u"]})");
  EXPECT_EQ(saved.text, "null");
  // The null in fourth place became the description, so the values of the array form are matched
  // to members by position.
  EXPECT_THAT(read_file(dir / "arr.json"), HasSubstr("\n  \"description\": null,\n"));
  EXPECT_THAT(read_file(dir / "arr.json"), HasSubstr("\n  \"tags\": [],\n"));
}

// An id becomes part of a path, so separators, a colon, the empty string, the dot names and a NUL
// are refused by every command that takes one.
TEST_F(StorageTest, IdsThatAreNoPlainFileNameAreRefusedAndTouchNothing) {
  // This is the file that ../outside would reach from the data directory itself, one level above
  // it.
  put_file(tmp.path() / "data" / "outside.json", "keep");
  put_file(data / "workspaces" / "d.json" / "inner", "x"); // a directory named like a record
  fs::create_directories(data / "templates");
  // Taken after the set-up, so that any file or folder a refused command makes, changes or removes
  // shows as a difference.
  auto before = snapshot(tmp.path());
  // The length 3 is given because a string built from the literal alone would stop at the NUL.
  const std::string bad_ids[] = {"../outside", "a/b", "a\\b", "c:x",
                                 "",           ".",   "..",   std::string("a\0b", 3)};
  for (const auto &id : bad_ids) {
    const std::string quoted = json::quote(id);
    for (const char *kind : {"workspace", "template"}) {
      std::string expected = std::string("Invalid ") + kind + " id: " + id;
      std::string id_arg = "{\"id\":" + quoted + "}";
      for (std::string command : {std::string("load_") + kind, std::string("delete_") + kind}) {
        // An id argument that holds a NUL is refused as an argument, before it names a file.
        EXPECT_EQ(call(command, id_arg).text, id.find('\0') == std::string::npos
                                                  ? expected
                                                  : "invalid args `id` for command `" + command +
                                                        "`: the text holds a NUL character");
      }
      std::string record =
          std::string(kind) == "workspace" ? ws_json("ID", "c") : tpl_json("ID", "n");
      // The quoted id replaces the four characters of "ID" with its quotes. The record builders do
      // not escape, and a backslash or a NUL pasted in directly would break the JSON.
      record.replace(record.find("\"ID\""), 4, quoted);
      // In a save the id sits inside the record, so even the one with a NUL gets the message about
      // the id rather than the one about arguments.
      EXPECT_EQ(
          call(std::string("save_") + kind, std::string("{\"") + kind + "\":" + record + "}").text,
          expected);
    }
  }
  // Removal never takes a directory away.
  EXPECT_EQ(call("delete_workspace", R"({"id":"d"})").text,
            "Failed to delete workspace file: Is a directory (os error 21)");
  // The folder d.json and its inner file must still be there, as well as the file outside.
  EXPECT_EQ(snapshot(tmp.path()), before);
}

// A plain file in place of the workspaces folder gives an empty list, but a save reports the
// failure and leaves that file as it was.
TEST_F(StorageTest, AFileWhereTheDirectoryBelongsFailsSavesAndListsNothing) {
  put_file(data / "workspaces", "not a directory");
  EXPECT_EQ(call("load_workspaces").text, "[]");
  EXPECT_EQ(call("save_workspace", "{\"workspace\":" + ws_json("w", "c") + "}").text,
            "Failed to write workspace file: Not a directory (os error 20)");
  EXPECT_EQ(read_file(data / "workspaces"), "not a directory");

  put_file(tmp.path() / "blocker", "file");
  // Here the data directory itself would lie below a plain file, so the templates folder cannot be
  // created and even listing fails.
  FakeApp blocked(tmp.path() / "blocker" / "Tessaline");
  commands::Dispatcher d(blocked, pool, program::command_table());
  auto reply = std::make_shared<CapturedReply>();
  commands::Call c{"load_templates", json::Value::object(), "main",
                   std::make_shared<commands::Answer>(reply)};
  d.invoke_handler(c);
  EXPECT_EQ(reply->text(), "Failed to create templates directory: Not a directory (os error 20)");
}

TEST_F(StorageTest, NoDataDirectoryFailsEveryStorageCommandWithThePathServiceText) {
  // An empty path stands for a system that offers no data directory.
  FakeApp none{fs::path()};
  commands::Dispatcher d(none, pool, program::command_table());
  // The names cover listings, single files and the commands that only answer a path, since all of
  // them need the data directory first. Each must answer with the same text, without a prefix of
  // its own.
  for (const char *name : {"load_workspaces", "get_workspaces_directory", "load_templates",
                           "load_themes", "load_active_theme", "get_themes_directory",
                           "load_preferences", "load_stats", "get_stats_file_path"}) {
    auto reply = std::make_shared<CapturedReply>();
    commands::Call c{name, json::Value::object(), "main",
                     std::make_shared<commands::Answer>(reply)};
    d.invoke_handler(c);
    ASSERT_TRUE(reply->wait()) << name;
    EXPECT_FALSE(reply->ok()) << name;
    EXPECT_EQ(reply->text(), "Failed to get app data directory: unknown path") << name;
  }
}
