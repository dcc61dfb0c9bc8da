/*
 * Appends JSON text to one string, placing commas and line breaks from a little state. A value
 * method calls before_value first, while key writes its own comma and sets m_after_key so that the
 * value behind it adds none. m_has_items keeps one entry per open container, which decides the
 * comma and also gives the indent. Callers must pair each begin with its end and write a key
 * before each value in an object.
 */
#include "json/writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tsl::json {

void append_number(std::string &out, double d) {
  // JSON has no form for infinity or NaN.
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  // Zero compares equal to its negative, so only the sign bit tells them apart.
  if (d == 0) {
    out += std::signbit(d) ? "-0.0" : "0.0";
    return;
  }
  // The shortest round-trip digits, from the scientific form "d.ddde[+-]xx".
  char buf[64];
  // Without a precision argument std::to_chars gives the fewest digits that read back as the same
  // double, well within the buffer.
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  bool negative = sci.front() == '-';
  if (negative)
    sci.remove_prefix(1);
  // Splits the form into bare digits and an exponent: 1234.5 comes as "1.2345e+03" and gives
  // "12345" and 3.
  auto e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at))
    if (c != '.')
      digits += c;
  int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());

  if (negative)
    out += '-';
  double magnitude = std::fabs(d);
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    if (exponent >= 0) {
      // Digits before the point. With "12345" and exponent 3 it is 4, giving 1234.5; with "12" and
      // exponent 3 two zeros are added, giving 1200.0.
      auto int_len = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, int_len);
        out += '.';
        out.append(digits, int_len, std::string::npos);
      }
    } else {
      // 0.00123 has digits "123" and exponent -3, so two zeros follow the point.
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
  } else {
    // The exponent is written without a plus sign or padding, as in 1.5e20 or 1e-7.
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'e';
    out += std::to_string(exponent);
  }
}

// Copies unescaped stretches whole; run marks where the stretch not yet copied begins. Bytes from
// 0x80 up pass through unchanged, so the output is valid UTF-8 only if the input is.
void append_quoted(std::string &out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\')
      continue;
    out.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  out.append(s.substr(run));
  out += '"';
}

std::string quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  append_quoted(out, s);
  return out;
}

// The indent follows the number of containers open at the moment of the call.
void Writer::newline_indent() {
  if (!m_pretty)
    return;
  m_out += '\n';
  m_out.append(m_has_items.size() * 2, ' ');
}

// A value after a key needs no separator, nor does one at the top level. What remains is an array
// item, which takes a comma unless it is the first.
void Writer::before_value() {
  if (m_after_key) {
    m_after_key = false;
    return;
  }
  if (m_has_items.empty())
    return;
  if (m_has_items.back())
    m_out += ',';
  m_has_items.mark();
  newline_indent();
}

void Writer::begin_object() {
  before_value();
  m_out += '{';
  m_has_items.push();
}

void Writer::end_object() {
  // Popped before the line break, so that the brace lines up with the line that opened the object.
  // An empty object gets no break and stays {}.
  bool had = m_has_items.pop();
  if (had)
    newline_indent();
  m_out += '}';
}

void Writer::begin_array() {
  before_value();
  m_out += '[';
  m_has_items.push();
}

void Writer::end_array() {
  bool had = m_has_items.pop();
  if (had)
    newline_indent();
  m_out += ']';
}

// Needs an open object, since it reads the innermost entry without testing for one.
void Writer::key(std::string_view k) {
  if (m_has_items.back())
    m_out += ',';
  m_has_items.mark();
  newline_indent();
  append_quoted(m_out, k);
  m_out += m_pretty ? ": " : ":";
  m_after_key = true;
}

void Writer::string(std::string_view s) {
  before_value();
  append_quoted(m_out, s);
}

void Writer::uint(uint64_t u) {
  before_value();
  m_out += std::to_string(u);
}

void Writer::sint(int64_t i) {
  before_value();
  m_out += std::to_string(i);
}

void Writer::number(double d) {
  before_value();
  append_number(m_out, d);
}

void Writer::boolean(bool b) {
  before_value();
  m_out += b ? "true" : "false";
}

void Writer::null() {
  before_value();
  m_out += "null";
}

// Walks the tree recursively and keeps integers apart from finite floats, so 12 and 12.0 are read
// back as the kinds they had. Repeated keys are written out as often as they occur.
void Writer::value(const Value &v) {
  switch (v.type()) {
  case Value::Type::Null:
    null();
    break;
  case Value::Type::Bool:
    boolean(v.as_bool());
    break;
  case Value::Type::UInt:
    uint(v.as_uint());
    break;
  case Value::Type::Int:
    sint(v.as_int());
    break;
  case Value::Type::Float:
    number(v.as_float());
    break;
  case Value::Type::String:
    string(v.as_string());
    break;
  case Value::Type::Array:
    begin_array();
    for (const auto &item : v.as_array())
      value(item);
    end_array();
    break;
  case Value::Type::Object:
    begin_object();
    for (const auto &m : v.as_object()) {
      key(m.key);
      value(m.value);
    }
    end_object();
    break;
  }
}

std::string write(const Value &v, Writer::Style style) {
  Writer w(style);
  w.value(v);
  return w.take();
}

} // namespace tsl::json
