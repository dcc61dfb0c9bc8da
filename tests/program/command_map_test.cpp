// The pages' typed command map and the native command table name the same commands, so a page
// can never call a command the native side does not know, nor miss one it offers.
#include "program/command_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

TEST(CommandMap, PagesAndNativeTableHoldTheSameNames) {
  std::ifstream in(COMMANDS_TS);
  ASSERT_TRUE(in) << COMMANDS_TS;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  auto start = text.find("COMMAND_NAMES = [");
  ASSERT_NE(start, std::string::npos);
  auto end = text.find(']', start);
  std::string list = text.substr(start, end - start);

  std::set<std::string> pages;
  std::regex quoted("\"([a-z_]+)\"");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted);
       it != std::sregex_iterator(); ++it)
    pages.insert((*it)[1]);

  std::set<std::string> native;
  for (const auto &command : tsl::program::command_table())
    native.insert(std::string(command.name));

  EXPECT_EQ(pages, native);
}
