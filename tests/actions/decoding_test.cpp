#include "platform/text_decoding.h"
#include "platform/utf8.h"
#include "test_env.h"

#include <gtest/gtest.h>

using namespace tsl::platform;

namespace {

struct BodyCase {
  const char *what;
  std::string bytes;
  std::optional<std::string> content_type;
  std::string text;
};

TEST(BodyDecoding, FollowsTheLabelTheBomAndTheReplacementRules) {
  tsl::testing::action_world();
  const BodyCase cases[] = {
      {"no charset is UTF-8", "caf\xC3\xA9", "text/plain", "caf\xC3\xA9"},
      {"Shift_JIS, two-byte characters", "\x93\xFA\x96\x7B", "text/html; charset=Shift_JIS",
       "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"Shift_JIS by its label sjis, quoted", "\x82\xA0", "text/plain; charset=\"sjis\"",
       "\xE3\x81\x82"},
      {"Shift_JIS bad pair is one U+FFFD, a cut pair at the end another",
       "\x82\xFF"
       "a\x82",
       "text/plain;charset=shift_jis",
       "\xEF\xBF\xBD"
       "a\xEF\xBF\xBD"},
      {"Shift_JIS lead before an ASCII byte that is no trail",
       "\x82\x20"
       "b",
       "text/plain;charset=shift_jis", "\xEF\xBF\xBD b"},
      {"UTF-16LE with a BOM", std::string("\xFF\xFEh\0i\0", 6), "text/plain", "hi"},
      {"UTF-16BE BOM wins over a latin1 label", std::string("\xFE\xFF\0h\0\xE9", 6),
       "text/plain; charset=iso-8859-1", "h\xC3\xA9"},
      {"UTF-8 BOM wins over a Shift_JIS label and is dropped", "\xEF\xBB\xBF\xC3\xA9",
       "text/plain; charset=shift_jis", "\xC3\xA9"},
      {"unknown label is UTF-8", "\xC3\xA9\xFF", "text/plain; charset=x-no-such",
       "\xC3\xA9\xEF\xBF\xBD"},
      {"iso-8859-1 is windows-1252", "\x80\x81\xE9", "text/plain; charset=ISO-8859-1",
       "\xE2\x82\xAC\xC2\x81\xC3\xA9"},
      {"latin1 bytes without a charset", "\xE9t\xE9", std::nullopt, "\xEF\xBF\xBDt\xEF\xBF\xBD"},
      {"utf-16 label without BOM is UTF-16LE", std::string("o\0k\0", 4),
       "text/plain; charset=utf-16", "ok"},
      {"UTF-16 lone surrogate and odd byte",
       std::string("\x00\xD8"
                   "a",
                   3),
       "text/plain; charset=utf-16le", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"EUC-KR", "\xB0\xA1", "text/plain; charset=euc-kr", "\xEA\xB0\x80"},
      {"windows-1251 through iconv", "\xCF\xF0", "text/plain; charset=cp1251", "\xD0\x9F\xD1\x80"},
      {"replacement encoding", "abc", "text/plain; charset=iso-2022-kr", "\xEF\xBF\xBD"},
      {"label with blanks around", "\xE9", "text/plain; charset= latin1 ", "\xC3\xA9"},
  };
  for (const auto &c : cases) {
    std::optional<std::string> label;
    if (c.content_type)
      label = charset_parameter(*c.content_type);
    auto text =
        decode_body(c.bytes, label ? std::optional<std::string_view>(*label) : std::nullopt);
    EXPECT_EQ(text, c.text) << c.what;
  }
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  tsl::testing::action_world();
  struct Case {
    std::string in, out;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3", r},                 // cut at the end
      {"a\xE2\x82", "a" + r},      // one subpart of two bytes
      {"\xF0\x80\x80", r + r + r}, // overlong lead: each byte
      {"\xED\xA0\x80", r + r + r}, // a surrogate
      {"\xC3\xA9\xFF\xC3\xA9", "\xC3\xA9" + r + "\xC3\xA9"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(utf8_lossy(c.in), c.out);
  EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
}

} // namespace
