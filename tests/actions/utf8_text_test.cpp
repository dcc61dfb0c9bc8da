/*
 * Checks case mapping and code point conversion on UTF-8 text with tables of byte strings. The
 * rows mix well-formed text, whose length may change, with malformed bytes, which the two kinds of
 * function treat differently: case mapping keeps them, while decoding replaces them by U+FFFD.
 * Inputs are spelled as byte escapes, so the bytes under test are exact.
 */
#include "platform/utf8_text.h"

#include <gtest/gtest.h>

using namespace tsl::platform;

namespace {

TEST(Utf8Text, CaseMappingIsFullUnicodeAndLeavesWhatIsNotUtf8) {
  struct Case {
    const char *what;
    std::string text, lower, upper;
  };
  // Malformed input is kept byte for byte, but what counts as malformed depends on the lead byte.
  // E2 announces three bytes, so in "\xE2xyz" the x and y are carried along unchanged and only z
  // becomes Z. FF announces nothing, so the z right after it is mapped.
  const Case cases[] = {
      {"ASCII", "Rm -RF /tmp 42", "rm -rf /tmp 42", "RM -RF /TMP 42"},
      {"accented letters", "\xC3\x89t\xC3\xA9 \xC3\x80", "\xC3\xA9t\xC3\xA9 \xC3\xA0",
       "\xC3\x89T\xC3\x89 \xC3\x80"},
      {"sharp s grows to two letters", "Gro\xC3\x9F", "gro\xC3\x9F", "GROSS"},
      {"the ff ligature grows too", "\xEF\xAC\x80", "\xEF\xAC\x80", "FF"},
      {"Kelvin sign lower-cases to k", "\xE2\x84\xAA", "k", "\xE2\x84\xAA"},
      {"dotted capital I gives i and a combining dot", "\xC4\xB0", "i\xCC\x87", "\xC4\xB0"},
      {"dotless i upper-cases to I", "i\xC4\xB1", "i\xC4\xB1", "II"},
      {"a final sigma by its place", "O\xCE\xA3", "o\xCF\x82", "O\xCE\xA3"},
      {"invalid bytes pass through", "\xFFz\x80Q", "\xFFz\x80q", "\xFFZ\x80Q"},
      {"a lead byte carries its would-be sequence along", "\xE2xyz", "\xE2xyz", "\xE2xyZ"},
      {"a sequence cut at the end", "a\xF0", "a\xF0", "A\xF0"},
      {"overlong and surrogate forms pass through", "\xC0\xAFq\xED\xA0\x80z",
       "\xC0\xAFq\xED\xA0\x80z", "\xC0\xAFQ\xED\xA0\x80Z"},
      {"the text ends at a NUL", std::string("Ab\0Cd", 5), "ab", "AB"},
      {"empty", "", "", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(utf8_lower(c.text), c.lower) << c.what;
    EXPECT_EQ(utf8_upper(c.text), c.upper) << c.what;
  }
}

// Decoding then encoding is lossless only for valid text, so each row also states the bytes that
// come back.
TEST(Utf8Text, CodePointsReplaceEachByteThatStartsNoCharacter) {
  struct Case {
    const char *what;
    std::string text;
    std::u32string code_points;
    std::string back;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  // The number of replacements depends on the fault: E2 80 is a valid beginning cut short and
  // gives one, while C0 AF gives two and ED A0 80 three, one for each byte. Strings with a NUL are
  // given a length, since a plain literal would end there.
  const Case cases[] = {
      {"one to four bytes", "a\xC3\xA9\xE2\x80\x83\xF0\x9F\x98\x80", U"a\u00E9\u2003\U0001F600",
       "a\xC3\xA9\xE2\x80\x83\xF0\x9F\x98\x80"},
      {"a stray byte",
       "a\xFF"
       "b",
       U"a\uFFFDb", "a" + fffd + "b"},
      {"a cut sequence is one", "\xE2\x80", U"\uFFFD", fffd},
      {"overlong form", "\xC0\xAF", U"\uFFFD\uFFFD", fffd + fffd},
      {"encoded surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", fffd + fffd + fffd},
      {"a NUL is a character", std::string("a\0b", 3), std::u32string(U"a\0b", 3),
       std::string("a\0b", 3)},
      {"empty", "", U"", ""},
  };
  for (const auto &c : cases) {
    auto code_points = utf8_code_points(c.text);
    EXPECT_EQ(code_points, c.code_points) << c.what;
    EXPECT_EQ(utf8_from_code_points(code_points), c.back) << c.what;
  }
}

} // namespace
