// The JSON writer: compact (command answers) or pretty (files: two-space indent, ": " after keys,
// empty containers as [] and {}, no final line break). Numbers take the shortest form that reads
// back as the same double, whole values with ".0", exponent form below 1e-5 and from 1e16 on.
#pragma once

#include "json/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::json {

class Writer {
public:
  enum class Style { Compact, Pretty };
  // Room for a typical command's answer up front, so that the text does not regrow step by step.
  explicit Writer(Style style) : m_pretty(style == Style::Pretty) { m_out.reserve(256); }

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view k);
  void string(std::string_view s);
  void uint(uint64_t u);
  void sint(int64_t i);
  void number(double d); // not finite: null
  void boolean(bool b);
  void null();
  void value(const Value &v);

  const std::string &text() const { return m_out; }
  std::string take() { return std::move(m_out); }

private:
  void before_value();
  void newline_indent();

  std::string m_out;
  std::vector<bool> m_has_items; // one entry per open container
  bool m_pretty;
  bool m_after_key = false;
};

std::string write(const Value &v, Writer::Style style);
void append_number(std::string &out, double d);
// The writer's string form, the one quoting of the program: a JSON string literal is a JavaScript
// one too, so texts go into scripts for the pages this way.
void append_quoted(std::string &out, std::string_view s);
std::string quote(std::string_view s);

} // namespace tsl::json
