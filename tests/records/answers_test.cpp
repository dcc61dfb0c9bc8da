/*
 * Pins the exact JSON text of the answers given to the pages, and the number ranges accepted when
 * such members are read back. Writing goes through the answer_text overloads, reading through
 * read_value, and both are compared as whole strings, so member order and fault wording count.
 */
#include "records/answers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tsl;
using namespace tsl::records;

namespace {

TEST(Answers, AreWrittenCompactWithEveryMemberInTheirOrder) {
  using T = TerminalOutput;
  CommandResult ran{true, "out \"1\"\n", "err", 0, std::nullopt};
  // Left at its defaults apart from the error, to show that an unset exit code is written as null
  // and the empty outputs as empty strings, not left out.
  CommandResult failed;
  failed.error = "Command timed out after 1 seconds";
  // The largest values of both number members. 18446744073709551615 is beyond what a double can
  // hold exactly, so the latency must be written from the integer itself.
  MonitorResult answered{true, 65535, std::numeric_limits<uint64_t>::max(), std::nullopt, "{}"};
  MonitorResult refused{false, std::nullopt, 0, "HTTP request failed: timed out", std::nullopt};
  // Absent optional members appear as null and an empty list as []. In the terminal outputs the
  // type member comes last, after the members of the alternative held.
  const std::pair<std::string, std::string> cases[] = {
      {answer_text(ran),
       R"({"success":true,"stdout":"out \"1\"\n","stderr":"err","exitCode":0,"error":null})"},
      {answer_text(failed),
       R"({"success":false,"stdout":"","stderr":"","exitCode":null,"error":"Command timed out after 1 seconds"})"},
      {answer_text(CommandResult{false, "", "", std::numeric_limits<int32_t>::min(), {}}),
       R"({"success":false,"stdout":"","stderr":"","exitCode":-2147483648,"error":null})"},
      {answer_text(answered),
       R"({"success":true,"statusCode":65535,"latencyMs":18446744073709551615,"error":null,"responseBody":"{}"})"},
      {answer_text(refused),
       R"({"success":false,"statusCode":null,"latencyMs":0,"error":"HTTP request failed: timed out","responseBody":null})"},
      {answer_text(std::vector<SecurityWarning>{{"Format operation detected", "high"},
                                                {"Network download detected", "medium"}}),
       R"([{"warning":"Format operation detected","severity":"high"},{"warning":"Network download detected","severity":"medium"}])"},
      {answer_text(std::vector<SecurityWarning>{}), "[]"},
      {answer_text(std::vector<InstalledBrowser>{{"Firefox", "/usr/bin/firefox", "Firefox"}}),
       R"([{"name":"Firefox","path":"/usr/bin/firefox","icon":"Firefox"}])"},
      {answer_text(T{T::Output{"a\r\n", "stderr"}}), R"({"data":"a\r\n","type":"stderr"})"},
      {answer_text(T{T::Exit{-1, false}}), R"({"code":-1,"success":false,"type":"exit"})"},
      {answer_text(T{T::Failure{"Process error: x"}}),
       R"({"message":"Process error: x","type":"error"})"},
  };
  for (const auto &[text, expected] : cases)
    EXPECT_EQ(text, expected);
}

TEST(Answers, WholeNumberMembersKeepTheirRanges) {
  struct Case {
    const char *json;
    bool i32, u16, u64;
  };
  // The rows sit on both sides of each limit: 2147483647 fits i32 and 2147483648 does not, while
  // u64 takes both. 1.0 is refused by all three, because a number written with a fraction is not
  // an integer even when its value is whole.
  const Case cases[] = {
      {"0", true, true, true},
      {"-2147483648", true, false, false},
      {"-2147483649", false, false, false},
      {"2147483647", true, false, true},
      {"2147483648", false, false, true},
      {"65535", true, true, true},
      {"65536", true, false, true},
      {"18446744073709551615", false, false, true},
      {"1.0", false, false, false},
  };
  for (const auto &c : cases) {
    auto v = json::parse(c.json, json::Mode::Arguments);
    ASSERT_TRUE(v) << c.json;
    int32_t i = 0;
    uint16_t s = 0;
    uint64_t u = 0;
    EXPECT_EQ(read_value(i, *v).ok(), c.i32) << c.json;
    EXPECT_EQ(read_value(s, *v).ok(), c.u16) << c.json;
    EXPECT_EQ(read_value(u, *v).ok(), c.u64) << c.json;
  }
  auto big = json::parse("65536", json::Mode::Arguments);
  uint16_t s = 0;
  // An integer out of range is an invalid value, while a fraction is an invalid type. Both faults
  // quote the number as written and name the type that was expected.
  EXPECT_EQ(read_value(s, *big).error(), "invalid value: integer `65536`, expected u16");
  auto half = json::parse("1.5", json::Mode::Arguments);
  int32_t i = 0;
  EXPECT_EQ(read_value(i, *half).error(), "invalid type: floating point `1.5`, expected i32");
}

} // namespace
