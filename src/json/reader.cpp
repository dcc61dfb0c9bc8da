/*
 * Parses JSON by recursive descent in one forward pass over the text. The parse methods share the
 * cursor m_p: each is entered on the first character of its construct and leaves the cursor just
 * after the last. A failing method stores its text in m_fault and returns false, and its callers
 * pass that up to run, which makes the Error. Fault positions are read from the cursor, so an
 * offending character is stepped over before it is reported.
 */
#include "json/reader.h"

#include "platform/utf8.h"

#include <charconv>
#include <cstring>

namespace tsl::json {
namespace {

// Deep nesting is refused rather than allowed to exhaust the stack.
constexpr int max_depth = 128;

struct Fault {
  std::string message;
};

// Holds pointers into the text and owns no copy of it, so the text must outlive the parser. An
// object serves for one run, since the cursor and line count are not reset.
class Parser {
public:
  Parser(std::string_view text, Mode mode)
      : m_p(text.data()), m_end(text.data() + text.size()), m_line_start(text.data()),
        m_mode(mode) {}

  // Accepts any kind of value at the top level. Empty or blank text is a fault, not null.
  Result<Value> run() {
    skip_ws();
    if (m_p == m_end)
      return fault("EOF while parsing a value");
    Value v;
    if (!parse_value(v, 0))
      return Error{std::move(m_fault)};
    skip_ws();
    if (m_p != m_end) {
      ++m_p; // the position names the first stray character
      return fault("trailing characters");
    }
    return v;
  }

private:
  // The column is the number of bytes consumed on this line, which is the 1-based place of the
  // last one consumed. A two-byte character counts as two columns.
  Position here() const { return Position{m_line, static_cast<uint32_t>(m_p - m_line_start)}; }

  Error fault(const char *what) { return Error{at_position(what, here())}; }
  // Returns false so that a caller can record the fault and leave in one statement.
  bool set_fault(const char *what) {
    m_fault = at_position(what, here());
    return false;
  }

  void skip_ws() {
    while (m_p != m_end) {
      char c = *m_p;
      if (c == ' ' || c == '\t' || c == '\r') {
        ++m_p;
      } else if (c == '\n') {
        ++m_p;
        // Lines are counted only here. That is enough because a raw line feed inside a string is
        // refused as a control character.
        ++m_line;
        m_line_start = m_p;
      } else {
        break;
      }
    }
  }

  // Steps past the first wrong character, so "nul1" is reported at column 4. What follows a full
  // match is left to the caller: in "nullx" the x becomes a trailing character.
  bool literal(const char *word, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (m_p == m_end)
        return set_fault("EOF while parsing a value");
      if (*m_p != word[i]) {
        ++m_p;
        return set_fault("expected ident");
      }
      ++m_p;
    }
    return true;
  }

  // Expects white space to be skipped already. depth counts the containers around this value, and
  // out is assigned only once the value has parsed.
  bool parse_value(Value &out, int depth) {
    if (m_p == m_end)
      return set_fault("EOF while parsing a value");
    switch (*m_p) {
    case 'n':
      if (!literal("null", 4))
        return false;
      out = Value();
      break;
    case 't':
      if (!literal("true", 4))
        return false;
      out = Value::boolean(true);
      break;
    case 'f':
      if (!literal("false", 5))
        return false;
      out = Value::boolean(false);
      break;
    case '"': {
      std::string s;
      if (!parse_string(s))
        return false;
      out = Value::string(std::move(s));
      break;
    }
    case '[':
      if (!parse_array(out, depth))
        return false;
      break;
    case '{':
      if (!parse_object(out, depth))
        return false;
      break;
    default:
      if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9')) {
        if (!parse_number(out))
          return false;
        break;
      }
      ++m_p;
      return set_fault("expected value");
    }
    // This must follow the assignments above, since each replaces the whole Value, position
    // included. The position is that of the value's last character.
    if (m_mode == Mode::File)
      out.pos = here();
    return true;
  }

  bool parse_array(Value &out, int depth) {
    // The outermost container has depth 0, so 128 nested ones pass and the 129th is refused.
    // Arrays and objects share the count.
    if (depth >= max_depth) {
      ++m_p; // the position names the refused bracket
      return set_fault("recursion limit exceeded");
    }
    ++m_p; // [
    Value::Array items;
    skip_ws();
    // The empty array is settled before the loop, so a closing bracket met at the top of the loop
    // can only follow a comma.
    if (m_p != m_end && *m_p == ']') {
      ++m_p;
      out = Value::array(std::move(items));
      return true;
    }
    while (true) {
      skip_ws();
      if (m_p == m_end)
        return set_fault("EOF while parsing a list");
      if (*m_p == ']') {
        ++m_p;
        return set_fault("trailing comma");
      }
      // The item is parsed in place. The reference stays valid because nested arrays fill vectors
      // of their own and this one does not grow meanwhile.
      items.emplace_back();
      if (!parse_value(items.back(), depth + 1))
        return false;
      skip_ws();
      if (m_p == m_end)
        return set_fault("EOF while parsing a list");
      char c = *m_p++;
      if (c == ']')
        break;
      if (c != ',')
        return set_fault("expected `,` or `]`");
    }
    out = Value::array(std::move(items));
    return true;
  }

  // Follows the same scheme as parse_array, with the empty object settled first and a key and
  // colon read before each value.
  bool parse_object(Value &out, int depth) {
    if (depth >= max_depth) {
      ++m_p; // the position names the refused bracket
      return set_fault("recursion limit exceeded");
    }
    ++m_p; // {
    Value::Object members;
    skip_ws();
    if (m_p != m_end && *m_p == '}') {
      ++m_p;
      out = Value::object(std::move(members));
      return true;
    }
    while (true) {
      skip_ws();
      if (m_p == m_end)
        return set_fault("EOF while parsing an object");
      if (*m_p == '}') {
        ++m_p;
        return set_fault("trailing comma");
      }
      if (*m_p != '"') {
        ++m_p;
        return set_fault("key must be a string");
      }
      Member m;
      if (!parse_string(m.key))
        return false;
      // Recorded before white space is skipped, so that it points at the closing quote and not at
      // a later line.
      if (m_mode == Mode::File)
        m.key_pos = here();
      skip_ws();
      if (m_p == m_end)
        return set_fault("EOF while parsing an object");
      if (*m_p++ != ':')
        return set_fault("expected `:`");
      skip_ws();
      if (!parse_value(m.value, depth + 1))
        return false;
      add_member(members, std::move(m));
      skip_ws();
      if (m_p == m_end)
        return set_fault("EOF while parsing an object");
      char c = *m_p++;
      if (c == '}')
        break;
      if (c != ',')
        return set_fault("expected `,` or `}`");
    }
    out = Value::object(std::move(members));
    return true;
  }

  // In Arguments mode a repeated key replaces the earlier member in its old place:
  // {"a":1,"b":2,"a":3} gives a as 3, then b as 2. In File mode both stay, in text order.
  void add_member(Value::Object &members, Member &&m) {
    if (m_mode == Mode::Arguments) {
      for (auto &existing : members) {
        if (existing.key == m.key) {
          existing = std::move(m);
          return;
        }
      }
    }
    members.push_back(std::move(m));
  }

  // Checks the grammar by hand first and converts afterwards, because std::from_chars also takes
  // forms that JSON forbids, such as "1." or "inf". The outcome is an unsigned integer, a negative
  // integer or a float.
  bool parse_number(Value &out) {
    const char *start = m_p;
    bool negative = false;
    if (*m_p == '-') {
      negative = true;
      ++m_p;
    }
    if (m_p == m_end)
      return set_fault("EOF while parsing a value");
    const char *int_start = m_p;
    if (*m_p == '0') {
      ++m_p;
      // A zero may not lead other digits: "01" is refused, while "0" and "0.5" pass.
      if (m_p != m_end && *m_p >= '0' && *m_p <= '9') {
        ++m_p;
        return set_fault("invalid number");
      }
    } else if (*m_p >= '1' && *m_p <= '9') {
      while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
        ++m_p;
    } else {
      ++m_p;
      return set_fault("invalid number");
    }
    const char *int_end = m_p;
    bool is_float = false;
    if (m_p != m_end && *m_p == '.') {
      is_float = true;
      ++m_p;
      if (m_p == m_end)
        return set_fault("EOF while parsing a value");
      if (!(*m_p >= '0' && *m_p <= '9')) {
        ++m_p;
        return set_fault("invalid number");
      }
      while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
        ++m_p;
    }
    long exponent = 0;
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
      is_float = true;
      ++m_p;
      bool exp_negative = false;
      if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
        exp_negative = *m_p++ == '-';
      if (m_p == m_end)
        return set_fault("EOF while parsing a value");
      if (!(*m_p >= '0' && *m_p <= '9')) {
        ++m_p;
        return set_fault("invalid number");
      }
      while (m_p != m_end && *m_p >= '0' && *m_p <= '9') {
        // Further digits are consumed but no longer added once the value reaches 100000, so a long
        // exponent cannot overflow. The largest result is 999999.
        if (exponent < 100000)
          exponent = exponent * 10 + (*m_p - '0');
        ++m_p;
      }
      if (exp_negative)
        exponent = -exponent;
    }

    if (!is_float) {
      if (!negative) {
        uint64_t u = 0;
        // When the digits exceed 64 bits the conversion fails and control falls through to the
        // floating-point path, as with 18446744073709551616.
        auto [ptr, ec] = std::from_chars(int_start, int_end, u);
        if (ec == std::errc() && ptr == int_end) {
          out = Value::uint(u);
          return true;
        }
      } else if (!(int_end - int_start == 1 && *int_start == '0')) {
        int64_t i = 0;
        // Starts at the minus sign, so that the lowest int64_t, whose magnitude has no positive
        // counterpart, still converts.
        auto [ptr, ec] = std::from_chars(start, int_end, i);
        if (ec == std::errc() && ptr == int_end) {
          out = Value::sint(i);
          return true;
        }
      }
      // "-0" and integers beyond 64 bits are read as floating point.
    }

    double d = 0;
    auto [ptr, ec] = std::from_chars(start, m_p, d);
    // The same code stands for too large and too small, and d is left unset, so the text itself
    // must tell which it was.
    if (ec == std::errc::result_out_of_range) {
      // Decimal magnitude: digits before the point (leading zeros aside) plus the exponent.
      long magnitude = exponent;
      // For 1e400 the sum is 400 + 1 = 401, a fault. For 1e-400 it is -400 + 1 = -399, so the
      // value becomes zero and keeps its sign.
      const char *q = int_start;
      while (q != int_end && *q == '0')
        ++q;
      magnitude += int_end - q;
      if (magnitude > 0)
        return set_fault("number out of range");
      d = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != m_p) {
      return set_fault("invalid number");
    }
    out = Value::number(d);
    return true;
  }

  static int hex_digit(char c) {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  }

  // Takes exactly four digits of either case. A wrong character has already been consumed when the
  // fault is set, so the column names it.
  bool read_hex4(uint32_t &out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (m_p == m_end)
        return set_fault("EOF while parsing a string");
      int d = hex_digit(*m_p++);
      if (d < 0)
        return set_fault("invalid escape");
      out = out * 16 + static_cast<uint32_t>(d);
    }
    return true;
  }

  // Appends the unescaped text to out, which must therefore come in empty. Each round copies a
  // plain run, then handles the one byte that ended it.
  bool parse_string(std::string &out) {
    ++m_p; // opening quote
    while (true) {
      // Copy a run of plain ASCII at once.
      const char *run = m_p;
      while (m_p != m_end) {
        unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
          break;
        ++m_p;
      }
      out.append(run, m_p);
      if (m_p == m_end)
        return set_fault("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(*m_p);
      if (c == '"') {
        ++m_p;
        return true;
      }
      if (c < 0x20) {
        ++m_p;
        return set_fault("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c >= 0x80) {
        std::size_t bad = 0;
        // A length of zero is taken as a broken sequence and fails the parse; no replacement
        // character is put in. Otherwise the bytes are copied unchanged.
        std::size_t n = platform::utf8_sequence(m_p, m_end, bad);
        if (n == 0) {
          ++m_p;
          return set_fault("invalid unicode code point");
        }
        out.append(m_p, n);
        m_p += n;
        continue;
      }
      // backslash
      ++m_p;
      if (m_p == m_end)
        return set_fault("EOF while parsing a string");
      char e = *m_p++;
      switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        uint32_t cp = 0;
        if (!read_hex4(cp))
          return false;
        // The second half of a surrogate pair means nothing without the first, which would have
        // been consumed together with it below.
        if (cp >= 0xDC00 && cp <= 0xDFFF)
          return set_fault("lone trailing surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // The length is tested first, so that the two characters looked at are inside the text.
          if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') {
            return set_fault("lone leading surrogate in hex escape");
          }
          m_p += 2;
          uint32_t low = 0;
          if (!read_hex4(low))
            return false;
          if (low < 0xDC00 || low > 0xDFFF)
            return set_fault("lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        platform::append_utf8(out, cp);
        break;
      }
      default:
        return set_fault("invalid escape");
      }
    }
  }

  const char *m_p;
  const char *m_end;
  // First byte of the current line, from which here measures the column.
  const char *m_line_start;
  uint32_t m_line = 1;
  Mode m_mode;
  std::string m_fault;
};

} // namespace

// The text is needed only during the call, since the resulting values own their strings.
Result<Value> parse(std::string_view text, Mode mode) { return Parser(text, mode).run(); }

} // namespace tsl::json
