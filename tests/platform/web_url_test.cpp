// The URL parser against the URL Standard's own test data (tests/fixtures/url): every entry a
// monitor address or a redirect can meet, and the host names of the IDNA table.
#include "platform/web_url.h"
#include "json/reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

using namespace tsl;
using namespace tsl::platform::http;

namespace {

// Reads the file in binary mode so that its bytes reach the JSON reader unchanged. A parse fault
// is recorded as a test failure but does not stop the test: the caller gets a default Value and
// goes on with it.
json::Value fixture(const std::string &name) {
  std::ifstream in(std::string(FIXTURE_DIR) + "/url/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto v = json::parse(text.str(), json::Mode::Arguments);
  if (!v)
    ADD_FAILURE() << name << ": " << v.error();
  return v ? std::move(*v) : json::Value();
}

// Gives an empty string both for an absent member and for one that is not a string, such as null.
// The matcher below relies on this: an entry with no protocol reads as an empty one and is then
// expected to be refused.
std::string text_of(const json::Value &entry, std::string_view key) {
  const json::Value *v = entry.find(key);
  return v && v->is_string() ? v->as_string() : std::string();
}

bool starts_http(std::string s) {
  // The parameter is a copy, so lowering it leaves the caller's text alone. The cast is needed
  // because tolower is undefined for negative char values, which UTF-8 bytes can be.
  for (char &c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s.rfind("http:", 0) == 0 || s.rfind("https:", 0) == 0;
}

// The input as the parser sees it after its first two steps.
std::string cleaned(const std::string &input) {
  // Control bytes and spaces go from both ends only. Compared as signed chars, the bytes of a
  // non-ASCII character could count as below 0x20 and be trimmed too.
  std::size_t a = 0, b = input.size();
  while (a < b && static_cast<unsigned char>(input[a]) <= 0x20)
    ++a;
  while (b > a && static_cast<unsigned char>(input[b - 1]) <= 0x20)
    --b;
  // Tabs and line breaks go wherever they stand, so "ht\ntp:" is still recognised as http. The
  // result only decides which entries are run; the parser itself is given the raw input.
  std::string out;
  for (char c : input.substr(a, b - a))
    if (c != '\t' && c != '\n' && c != '\r')
      out += c;
  return out;
}

// One entry: its href, host and port when it is an http or https URL, refused otherwise; an entry
// of another scheme is refused as such.
::testing::AssertionResult matches(const json::Value &entry, const WebUrl *base) {
  std::string input = text_of(entry, "input");
  auto parsed = parse_web_url(input, base);
  std::string protocol = text_of(entry, "protocol");
  bool http = protocol == "http:" || protocol == "https:";
  if (!http) {
    // For an entry that is not http or https any accepted URL is a failure, whatever its text.
    if (auto *url = std::get_if<WebUrl>(&parsed))
      return ::testing::AssertionFailure() << "accepted as " << url->href();
    // An accepted URL has already returned above, so the variant holds a fault here. With a
    // protocol in the entry the fault must be other_scheme; without one, any kind of refusal will
    // do.
    if (!protocol.empty() && std::get<UrlFault>(parsed).kind != UrlFault::other_scheme)
      return ::testing::AssertionFailure() << "not refused as another scheme: " << protocol;
    return ::testing::AssertionSuccess();
  }
  auto *url = std::get_if<WebUrl>(&parsed);
  if (!url)
    return ::testing::AssertionFailure() << "refused, expected " << text_of(entry, "href");
  // An absent port becomes an empty string, which is also what text_of gives for an empty or
  // absent member, so the two compare equal.
  std::string port = url->port ? std::to_string(*url->port) : "";
  if (url->href() != text_of(entry, "href") || url->host_and_port() != text_of(entry, "host") ||
      port != text_of(entry, "port"))
    return ::testing::AssertionFailure()
           << "gave " << url->href() << " host " << url->host_and_port() << " port " << port
           << ", expected " << text_of(entry, "href") << " host " << text_of(entry, "host")
           << " port " << text_of(entry, "port");
  return ::testing::AssertionSuccess();
}

// Runs two groups of entries: those without a base whose cleaned input starts with http or https,
// and those whose base does. The others are passed over and not counted.
TEST(WebUrl, ParsesTheStandardsHttpEntries) {
  auto data = fixture("urltestdata.json");
  int absolute_run = 0, absolute_failures = 0, relative_run = 0, passed = 0;
  for (const auto &entry : data.as_array()) {
    if (!entry.is_object())
      continue; // a comment
    std::string input = text_of(entry, "input");
    const json::Value *base = entry.find("base");
    bool no_base = !base || base->is_null();
    if (no_base && starts_http(cleaned(input))) {
      ++absolute_run;
      // The mere presence of the member marks a failure entry; its value is not read.
      absolute_failures += entry.find("failure") != nullptr;
      auto ok = matches(entry, nullptr);
      passed += ok == true;
      EXPECT_TRUE(ok) << "input " << input;
    } else if (!no_base && starts_http(base->as_string())) {
      ++relative_run;
      // The pointer taken next points into this variant, so the variant has to live until the
      // entry has been matched. A base that is refused ends the whole test.
      auto parsed_base = parse_web_url(base->as_string(), nullptr);
      auto *b = std::get_if<WebUrl>(&parsed_base);
      ASSERT_TRUE(b) << "base " << base->as_string();
      auto ok = matches(entry, b);
      passed += ok == true;
      EXPECT_TRUE(ok) << "input " << input << " base " << base->as_string();
    }
  }
  std::cout << "urltestdata: " << absolute_run << " entries without a base (" << absolute_failures
            << " failures), " << relative_run << " against an http(s) base, " << passed
            << " passed\n";
  // Fixed counts keep the selection honest: a changed data file or a narrower filter would
  // otherwise run fewer entries and still pass.
  EXPECT_EQ(absolute_run, 280);
  EXPECT_EQ(absolute_failures, 147);
  EXPECT_EQ(relative_run, 202);
}

TEST(WebUrl, MapsHostNamesAsTheIdnaTableSays) {
  // ICU 72 carries Unicode 15.0's UTS #46 table; these rows follow a later one, which maps or
  // ignores these code points differently.
  const std::set<std::string> later_table = {
      "look\xE1\xA0\x8Eout.net", // U+180E
      "look\xE2\x81\xABout.net", // U+206B
      "\xD3\x80.com",            // U+04C0
      "\xF0\xAF\xA1\xA8.com",    // U+2F868, mapped to U+36FC
      "\xE2\x86\x83.com",        // U+2183
      "\xE1\xBA\x9E.com",        // U+1E9E
      "\xE1\xBA\x9E.foo.com",    // U+1E9E
  };
  auto data = fixture("toascii.json");
  int run = 0, passed = 0, differ = 0;
  for (const auto &entry : data.as_array()) {
    if (!entry.is_object())
      continue;
    ++run;
    std::string input = text_of(entry, "input");
    const json::Value *output = entry.find("output");
    auto parsed = parse_web_url("https://" + input + "/x", nullptr);
    auto *url = std::get_if<WebUrl>(&parsed);
    // A null output means the host must be refused. Otherwise the URL must parse and its host must
    // equal the output exactly.
    bool as_expected = output->is_null() ? !url : url && url->host == output->as_string();
    // These rows are expected to disagree with the data. Once one agrees, the test fails until the
    // row is taken out of the set and the count of 7 below is lowered; until then 80 of the 87
    // rows can pass.
    if (later_table.count(input)) {
      ++differ;
      EXPECT_FALSE(as_expected) << input << " follows the later table now: move it back";
      continue;
    }
    passed += as_expected;
    EXPECT_TRUE(as_expected) << input << " gave " << (url ? url->host : "a failure");
  }
  std::cout << "toascii: " << run << " rows, " << passed << " passed, " << differ
            << " named as following a later table\n";
  EXPECT_EQ(differ, 7);
  EXPECT_EQ(run, 87);
}

} // namespace
