/*
 * Checks that bytes in many encodings become the right UTF-8 text, with U+FFFD where the input is
 * broken. The first test follows the path of a response: charset_parameter takes the label from
 * the content type, and decode_body weighs it against a byte order mark. Two further tests look at
 * the tables themselves, one with a few chosen byte strings and one with a large gzip fixture that
 * goes through decode_without_bom. The last covers utf8_lossy and is_valid_utf8. Expected texts
 * are built from code points by GLib or spelled out as bytes, so the decoder is not measured
 * against itself.
 */
#include "platform/text_decoding.h"
#include "platform/utf8.h"
#include "test_env.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <vector>

using namespace tsl::platform;

namespace {

struct BodyCase {
  const char *what;
  std::string bytes;
  // None stands for a response without a content type; decode_body then gets no label.
  std::optional<std::string> content_type;
  std::string text;
};

TEST(BodyDecoding, FollowsTheLabelTheBomAndTheReplacementRules) {
  tsl::testing::action_world();
  // Strings with zero bytes carry an explicit length, since a plain literal would end at the first
  // zero. Some literals are split because a following letter such as 'a' or 'b' would be read as
  // part of the hex escape. In Shift_JIS a bad trail byte is swallowed with its lead (82 FF gives
  // one U+FFFD), but an ASCII one is kept: 82 20 gives U+FFFD and a blank.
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
      {"UTF-16 lone surrogate and odd byte: one U+FFFD for what the end leaves unfinished",
       std::string("\x00\xD8"
                   "a",
                   3),
       "text/plain; charset=utf-16le", "\xEF\xBF\xBD"},
      {"EUC-KR", "\xB0\xA1", "text/plain; charset=euc-kr", "\xEA\xB0\x80"},
      {"windows-1251", "\xCF\xF0", "text/plain; charset=cp1251", "\xD0\x9F\xD1\x80"},
      {"replacement encoding", "abc", "text/plain; charset=iso-2022-kr", "\xEF\xBF\xBD"},
      {"label with blanks around", "\xE9", "text/plain; charset= latin1 ", "\xC3\xA9"},
  };
  for (const auto &c : cases) {
    std::optional<std::string> label;
    if (c.content_type)
      label = charset_parameter(*c.content_type);
    // The view handed over points into label, which therefore has to live until decode_body
    // returns.
    auto text =
        decode_body(c.bytes, label ? std::optional<std::string_view>(*label) : std::nullopt);
    EXPECT_EQ(text, c.text) << c.what;
  }
}

// UTF-8 written by GLib, apart from the code under test.
std::string utf8_of(std::initializer_list<char32_t> code_points) {
  std::string out;
  for (char32_t c : code_points) {
    char buf[6];
    // g_unichar_to_utf8 writes up to six bytes without a closing zero, so the returned length
    // decides how much is appended.
    out.append(buf, static_cast<std::size_t>(g_unichar_to_utf8(c, buf)));
  }
  return out;
}

TEST(BodyDecoding, StrayBytesAndLegacyTablesDecodeAsBrowsersDo) {
  tsl::testing::action_world();
  struct Case {
    const char *label;
    std::string bytes;
    std::string text;
  };
  // In the shift_jis row 80 stands alone, then 82 50 and 82 A0 are pairs; the trail 50 is also the
  // ASCII letter P and must not be split off. Had the stray 80 taken a neighbour with it, the
  // pairs after it would be out of step.
  const Case cases[] = {
      // a stray byte takes one byte with it, and 0x80 is the euro sign in GBK
      {"gbk", "\x80\xD6\xD0\xCE\xC4", utf8_of({0x20AC, 0x4E2D, 0x6587})},
      {"shift_jis", "\x80\x82\x50\x82\xA0", utf8_of({0x0080, 0xFF11, 0x3042})},
      {"euc-kr", "\x80\xB0\xA1\xB0\xA2", utf8_of({0xFFFD, 0xAC00, 0xAC01})},
      // bytes with no letter of their own are C1 controls
      {"windows-1250", "\x81", utf8_of({0x0081})},
      // a letter and the mark after it stay two code points
      {"windows-1258", "\x61\xCC", utf8_of({0x0061, 0x0300})},
      {"macintosh", "\xC6", utf8_of({0x2206})},
  };
  for (const auto &c : cases)
    EXPECT_EQ(decode_body(c.bytes, c.label), c.text) << c.label;
}

// Hex digits to bytes ("-" is none).
std::string hex_bytes(std::string_view hex) {
  std::string out;
  // "-" is one character long, so the loop never runs and the result is empty. "82A0" gives the
  // two bytes 82 and A0.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// "4E2D,6587" to UTF-8 ("-" is none).
std::string code_points_text(std::string_view list) {
  std::string out;
  if (list == "-")
    return out;
  std::size_t start = 0;
  // For "4E2D,6587" the items are 0 to 4 and 5 to 9; min turns the missing second comma into the
  // size 9, start becomes 10 and the loop ends. An empty item would make stoul throw, which is why
  // no text is written as "-".
  while (start <= list.size()) {
    std::size_t end = std::min(list.find(',', start), list.size());
    char buf[6];
    auto c = static_cast<gunichar>(
        std::stoul(std::string(list.substr(start, end - start)), nullptr, 16));
    out.append(buf, static_cast<std::size_t>(g_unichar_to_utf8(c, buf)));
    start = end + 1;
  }
  return out;
}

std::string read_gzip(const char *path) {
  GFile *file = g_file_new_for_path(path);
  GError *error = nullptr;
  GFileInputStream *raw = g_file_read(file, nullptr, &error);
  g_object_unref(file);
  if (!raw) {
    // ADD_FAILURE is used because ASSERT macros cannot stand in a function that returns a value;
    // the caller carries on with empty text.
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return {};
  }
  GZlibDecompressor *gunzip = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP);
  GInputStream *in = g_converter_input_stream_new(G_INPUT_STREAM(raw), G_CONVERTER(gunzip));
  std::string text;
  char buf[65536];
  gssize n;
  // Zero is the end of the stream and a negative count an error, told apart after the loop.
  while ((n = g_input_stream_read(in, buf, sizeof buf, nullptr, &error)) > 0)
    text.append(buf, static_cast<std::size_t>(n));
  if (n < 0) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  }
  // The converter stream holds its own references to the file stream and the decompressor, so the
  // ones made here are released separately.
  g_object_unref(in);
  g_object_unref(gunzip);
  g_object_unref(raw);
  return text;
}

// The expected texts come from decoders written apart from ours, in tools/encoding_fixture.py:
// every byte alone in every encoding, every pair after a lead byte, the three-byte and four-byte
// forms, ISO-2022-JP's escapes in each state, and whole, broken and cut texts.
TEST(BodyDecoding, EveryEncodingDecodesAsItsDecoderStepsSay) {
  tsl::testing::action_world();
  std::string fixture = read_gzip(TSL_ENCODING_FIXTURE);
  std::set<std::string> encodings;
  std::size_t rows = 0, wrong = 0;
  auto check = [&](const std::string &encoding, const std::string &bytes, std::string_view want) {
    ++rows;
    auto got = decode_without_bom(bytes, encoding);
    auto text = code_points_text(want);
    // wrong grows on mismatches alone, and the first 20 are printed; a broken table could
    // otherwise flood the log with thousands of lines.
    if (got != text && ++wrong <= 20)
      ADD_FAILURE() << encoding << " " << testing::PrintToString(bytes) << ": got "
                    << testing::PrintToString(got) << ", want " << want;
  };
  std::istringstream lines(fixture);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string w; words >> w;)
      fields.push_back(w);
    ASSERT_GE(fields.size(), 3u) << line;
    encodings.insert(fields[0]);
    // A plain row holds an encoding, bytes and their text. A '*' among the bytes stands for every
    // value from 0 to 255, and the row then lists 256 texts. For "82*" and b = 160 the bytes are
    // 82 A0 and the expected text is fields[162].
    auto star = fields[1].find('*');
    if (star == std::string::npos) {
      check(fields[0], hex_bytes(fields[1]), fields[2]);
      continue;
    }
    ASSERT_EQ(fields.size(), 2u + 256u) << fields[0] << " " << fields[1];
    auto prefix = hex_bytes(fields[1].substr(0, star)),
         suffix = hex_bytes(fields[1].substr(star + 1));
    for (int b = 0; b < 256; ++b)
      check(fields[0], prefix + static_cast<char>(b) + suffix, fields[2 + b]);
  }
  EXPECT_EQ(wrong, 0u);
  // An unreadable or shortened fixture would leave wrong at zero, so the counts of encodings and
  // rows prove that everything was compared. They have to change along with the fixture.
  EXPECT_EQ(encodings.size(), 40u);
  EXPECT_EQ(rows, 208992u);
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  tsl::testing::action_world();
  struct Case {
    std::string in, out;
  };
  const std::string r = "\xEF\xBF\xBD";
  // E2 82 is a correct beginning of a character, so both bytes share one mark. F0 cannot be
  // followed by 80, nor ED by A0, so the lead is replaced alone and each stray byte after it gets
  // its own: three marks.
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
  // C0 AF is an overlong form of '/', which UTF-8 forbids.
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
}

} // namespace
