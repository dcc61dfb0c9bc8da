/*
 * Holds the JSON reader and writer to fixed texts and to each other. Numbers and strings are
 * written, compared to the letter and parsed back, so a change on one side shows as a mismatch
 * with the other. Malformed texts must give an exact message with line and column, and the parse
 * mode decides what becomes of duplicate keys. The tests share no state, so they can run in any
 * order.
 */
#include "json/reader.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tsl::json;

// Plain digits end where the exponent form starts: 9999999999999998.0 is still plain while the
// next case up, 1e16, is not, and 0.00001 is plain while 1e-7 is not. A plain number keeps its
// ".0" so that it reads back as a float.
TEST(JsonNumbers, LayoutIsShortestRoundTripWithPlainRange) {
  struct Case {
    double value;
    const char *text;
  };
  const Case cases[] = {
      {10.0, "10.0"},
      {0.5, "0.5"},
      {1.0, "1.0"},
      {0.00001, "0.00001"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e16, "1e16"},
      {9999999999999998.0, "9999999999999998.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.25, "-2.25"},
      {123456.789, "123456.789"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-1e21, "-1e21"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const auto &c : cases) {
    std::string out;
    append_number(out, c.value);
    EXPECT_EQ(out, c.text) << c.text;
    // Infinity and NaN are written as null, which leaves no number to compare.
    if (std::isfinite(c.value)) {
      auto back = parse(out);
      ASSERT_TRUE(back.ok()) << out;
      // 0.0 and -0.0 compare equal here, so only the text comparison above notices a lost sign.
      EXPECT_EQ(back->as_double(), c.value);
    }
  }
}

// The type follows from the spelling as well as the size: a fraction or exponent makes a float
// even of a whole number. 18446744073709551615 is the largest 64-bit unsigned value and one more
// turns to Float; -9223372036854775808 is the smallest signed one and one less does the same.
TEST(JsonNumbers, WholeNumbersStayApartFromFloats) {
  struct Case {
    const char *text;
    Value::Type type;
  };
  const Case cases[] = {
      {"12", Value::Type::UInt},
      {"18446744073709551615", Value::Type::UInt},
      {"18446744073709551616", Value::Type::Float},
      {"-1", Value::Type::Int},
      {"-9223372036854775808", Value::Type::Int},
      {"-9223372036854775809", Value::Type::Float},
      {"12.0", Value::Type::Float},
      {"1e2", Value::Type::Float},
      {"-0", Value::Type::Float},
      {"1E+2", Value::Type::Float},
  };
  for (const auto &c : cases) {
    auto v = parse(c.text);
    ASSERT_TRUE(v.ok()) << c.text << ": " << v.error();
    EXPECT_EQ(v->type(), c.type) << c.text;
  }
  EXPECT_EQ(parse("18446744073709551615")->as_uint(), 18446744073709551615ull);
  // No integer type can hold a negative zero, which is why "-0" has to be a float.
  EXPECT_TRUE(std::signbit(parse("-0")->as_float()));
  // Too small a number rounds to zero without an error, unlike 1e400, which is refused as out of
  // range.
  EXPECT_EQ(parse("1e-400")->as_float(), 0.0);
}

TEST(JsonText, EscapesOnlyWhatMustBeEscaped) {
  std::string out;
  append_quoted(out, "tab\there \"q\" back\\ \x1b \x7f / \xc3\xa9 \n\r\b\f");
  EXPECT_EQ(out, "\"tab\\there \\\"q\\\" back\\\\ \\u001b \x7f / \xc3\xa9 \\n\\r\\b\\f\"");
  auto back = parse(out);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->as_string(), "tab\there \"q\" back\\ \x1b \x7f / \xc3\xa9 \n\r\b\f");
  // The same form as a text of its own, as scripts for the pages take it; a NUL stays in.
  EXPECT_EQ(quote("tab\there \"q\" back\\ \x1b \x7f / \xc3\xa9 \n\r\b\f"), out);
  // The length is given because a string built from the bare literal would end at the NUL.
  EXPECT_EQ(quote(std::string("a\0b", 3)), "\"a\\u0000b\"");
  EXPECT_EQ(quote(""), "\"\"");
}

// The pair d83d de00 joins into one code point: 0x10000 + (0x3d << 10) + 0x200 = 0x1f600, four
// bytes in UTF-8. Decoding each half alone would give invalid UTF-8.
TEST(JsonText, ReadsEscapesAndSurrogatePairs) {
  auto v = parse(R"("\u00e9\ud83d\ude00\/\u0041")");
  ASSERT_TRUE(v.ok()) << v.error();
  EXPECT_EQ(v->as_string(), "\xc3\xa9\xf0\x9f\x98\x80/A");
}

TEST(JsonReader, RefusesMalformedTextWithLineAndColumn) {
  struct Case {
    std::string text;
    const char *fault;
  };
  // Columns count from 1 and start again on each line; a text that ends too early is reported at
  // its last column, so "tru" gives 3 and an empty text 0. In both nesting cases 128 brackets come
  // before the reported column 129, the second time with one of them on the line above: the depth
  // carries over the line break, the column does not.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"{\n  \"a\": 1,\n}", "trailing comma at line 3 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{'a': 1}", "key must be a string at line 1 column 2"},
      {"// c\n{}", "expected value at line 1 column 1"},
      {"[NaN]", "expected value at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"01", "invalid number at line 1 column 2"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {std::string(129, '['), "recursion limit exceeded at line 1 column 129"},
      {"[\n " + std::string(127, '[') + "{}", "recursion limit exceeded at line 2 column 129"},
  };
  for (const auto &c : cases) {
    auto v = parse(c.text);
    ASSERT_FALSE(v.ok()) << c.text;
    EXPECT_EQ(v.error(), c.fault) << c.text;
  }
}

TEST(JsonReader, AcceptsSurroundingWhiteSpaceAndDeepButBoundedNesting) {
  EXPECT_TRUE(parse(" \t\r\n{\"a\":[]}\n\n").ok());
  EXPECT_TRUE(parse(std::string(100, '[') + std::string(100, ']')).ok());
  // Far more levels than allowed must come back as an error, not exhaust the stack.
  auto deep = parse(std::string(100000, '['));
  ASSERT_FALSE(deep.ok());
  EXPECT_NE(deep.error().find("recursion limit exceeded"), std::string::npos);
}

TEST(JsonReader, DuplicateKeysAreKeptForFilesAndLastWinsForArguments) {
  auto kept = parse(R"({"id":"a","x":1,"id":"b"})", Mode::File);
  ASSERT_TRUE(kept.ok());
  ASSERT_EQ(kept->as_object().size(), 3u);
  // With both members kept, a lookup gives the later one.
  EXPECT_EQ(kept->find("id")->as_string(), "b");
  auto last = parse(R"({"id":"a","x":1,"id":"b"})", Mode::Arguments);
  ASSERT_TRUE(last.ok());
  ASSERT_EQ(last->as_object().size(), 2u);
  // The later value takes the place of the first, so "id" stays ahead of "x".
  EXPECT_EQ(last->as_object()[0].key, "id");
  EXPECT_EQ(last->as_object()[0].value.as_string(), "b");
}

TEST(JsonReader, PositionsPointAfterEachValue) {
  auto v = parse("{\n  \"a\": 12,\n  \"b\": [true]\n}");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->find("a")->pos.line, 2u);
  EXPECT_EQ(v->find("a")->pos.column, 9u);
  EXPECT_EQ(v->as_object()[0].key_pos.column, 5u);
  EXPECT_EQ(v->pos.line, 4u);
  EXPECT_EQ(invalid_type(*v->find("a"), "a string"),
            "invalid type: integer `12`, expected a string at line 2 column 9");
}

TEST(JsonWriter, PrettyAndCompactLayouts) {
  auto v = parse(
      R"({"id":"w","widgets":[],"layout":{"type":"grid","zoom":1.0},"list":[1,{}],"n":null})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(
      write(*v, Writer::Style::Compact),
      R"({"id":"w","widgets":[],"layout":{"type":"grid","zoom":1.0},"list":[1,{}],"n":null})");
  EXPECT_EQ(write(*v, Writer::Style::Pretty), "{\n"
                                              "  \"id\": \"w\",\n"
                                              "  \"widgets\": [],\n"
                                              "  \"layout\": {\n"
                                              "    \"type\": \"grid\",\n"
                                              "    \"zoom\": 1.0\n"
                                              "  },\n"
                                              "  \"list\": [\n"
                                              "    1,\n"
                                              "    {}\n"
                                              "  ],\n"
                                              "  \"n\": null\n"
                                              "}");
  EXPECT_EQ(write(Value::array(), Writer::Style::Pretty), "[]");

  // Deep texts, each level with items before and after the next: every comma in its place on the
  // way in and out, whichever way the writer keeps count of the open levels.
  for (int depth : {63, 64, 65, 100}) {
    // Wrapping goes from the inside out, alternating array and object. The first wrap is an array,
    // so the innermost [] stands on a line of its own in the pretty text, indented by two blanks
    // for each of the depth levels around it; inside an object it would follow its key.
    std::string text = "[]";
    for (int i = 0; i < depth; ++i)
      text = (i % 2 ? "{\"a\":1,\"b\":" : "[1,") + text + (i % 2 ? ",\"c\":2}" : ",2]");
    auto deep = parse(text);
    ASSERT_TRUE(deep.ok()) << depth;
    EXPECT_EQ(write(*deep, Writer::Style::Compact), text) << depth;
    auto pretty = write(*deep, Writer::Style::Pretty);
    EXPECT_NE(pretty.find("\n" + std::string(2 * static_cast<std::size_t>(depth), ' ') + "[]"),
              std::string::npos)
        << depth;
    // The pretty text may differ from the original only in white space, so writing it compactly
    // again must restore it exactly.
    auto again = parse(pretty);
    ASSERT_TRUE(again.ok()) << depth;
    EXPECT_EQ(write(*again, Writer::Style::Compact), text) << depth;
  }
}

// The same wording appears inside the invalid_type message, so a change here also changes what
// that reports.
TEST(JsonValue, DescribesWhatWasFound) {
  EXPECT_EQ(parse("null")->describe(), "null");
  EXPECT_EQ(parse("true")->describe(), "boolean `true`");
  EXPECT_EQ(parse("-3")->describe(), "integer `-3`");
  EXPECT_EQ(parse("12.0")->describe(), "floating point `12.0`");
  EXPECT_EQ(parse("\"5\"")->describe(), "string \"5\"");
  EXPECT_EQ(parse("[]")->describe(), "sequence");
  EXPECT_EQ(parse("{}")->describe(), "map");
}
