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

  // Whether each open container holds an item yet, the innermost last. The first 64 levels, which
  // nearly every text stays within, take no allocation.
  class Open {
  public:
    bool empty() const { return m_depth == 0; }
    std::size_t size() const { return m_depth; }
    void push() {
      if (m_depth < 64)
        m_bits &= ~(uint64_t{1} << m_depth);
      else
        m_deeper.push_back(false);
      ++m_depth;
    }
    bool pop() {
      bool had = back();
      if (--m_depth >= 64)
        m_deeper.pop_back();
      return had;
    }
    bool back() const { return m_depth <= 64 ? (m_bits >> (m_depth - 1)) & 1 : m_deeper.back(); }
    void mark() {
      if (m_depth <= 64)
        m_bits |= uint64_t{1} << (m_depth - 1);
      else
        m_deeper.back() = true;
    }

  private:
    uint64_t m_bits = 0;
    std::size_t m_depth = 0;
    std::vector<bool> m_deeper;
  };

  std::string m_out;
  Open m_has_items;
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
