// Our reader and a second implementation agree on which texts are well-formed JSON, over a table
// of hand-picked cases and the fuzz corpus. Known differences are left out: nlohmann accepts a
// byte-order mark and any nesting depth, and ends the text at a NUL byte; we refuse all three.
#include "json/reader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool known_difference(const std::string &text) {
  if (text.rfind("\xef\xbb\xbf", 0) == 0)
    return true;
  int depth = 0, deepest = 0;
  for (char c : text) {
    if (c == '[' || c == '{')
      deepest = std::max(deepest, ++depth);
    if (c == ']' || c == '}')
      --depth;
  }
  return deepest >= 128;
}

void expect_agreement(const std::string &text, const std::string &label) {
  if (known_difference(text))
    return;
  bool ours = tsl::json::parse(text).ok();
  // nlohmann takes a NUL byte for the end of the text; JSON has no place for one.
  if (text.find('\0') != std::string::npos) {
    EXPECT_FALSE(ours) << label;
    return;
  }
  bool theirs = nlohmann::json::accept(text);
  EXPECT_EQ(ours, theirs) << label << ": " << text.substr(0, 200);
}

} // namespace

TEST(JsonAgreement, HandPickedCases) {
  const char *cases[] = {
      "{}",
      "[]",
      "0",
      "-0",
      "-0.0",
      "1.5e+10",
      "1E-2",
      "\"\"",
      "null",
      "true",
      "false",
      " [1, 2, 3] ",
      "{\"a\":{\"b\":[null]}}",
      "\"\\u0000\"",
      "\"\\uD834\\uDD1E\"",
      "",
      " ",
      "01",
      "1.",
      ".5",
      "+1",
      "-",
      "1e",
      "1e+",
      "[1,]",
      "{\"a\":1,}",
      "{a:1}",
      "'a'",
      "[",
      "]",
      "{\"a\"}",
      "{\"a\":}",
      "nul",
      "truee",
      "[1 2]",
      "\"\\x\"",
      "\"\t\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "\"\xc3\x28\"",
      "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"",
      "/* c */ 1",
      "1 // c",
      "NaN",
      "Infinity",
      "[1] [2]",
      "{} x",
      "\"a\" \"b\"",
      "18446744073709551616",
      "-9223372036854775809",
      "1e308",
      "\"\xe2\x82\xac\"",
  };
  for (const char *c : cases)
    expect_agreement(c, "case");
}

TEST(JsonAgreement, FuzzCorpus) {
  std::size_t files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    expect_agreement(ss.str(), entry.path().filename().string());
    ++files;
  }
  EXPECT_GT(files, 10u);
}
