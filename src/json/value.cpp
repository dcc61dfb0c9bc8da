/*
 * Builds values, looks up members and words the faults that readers report. The factories set the
 * variant alternative and leave the position unknown, for the parser to fill in. A fault text
 * starts in describe, gains the expected kind in invalid_type or invalid_value, and gets its place
 * in at_position.
 */
#include "json/value.h"
#include "json/writer.h"

namespace tsl::json {

Value Value::boolean(bool b) {
  Value v;
  v.m_data = b;
  return v;
}

Value Value::uint(uint64_t u) {
  Value v;
  v.m_data = u;
  return v;
}

// Equality compares the stored alternative too, so a non-negative number has to take a single
// form: sint(5) equals uint(5). An Int made here is thus negative.
Value Value::sint(int64_t i) {
  if (i >= 0)
    return uint(static_cast<uint64_t>(i));
  Value v;
  v.m_data = i;
  return v;
}

Value Value::number(double d) {
  Value v;
  v.m_data = d;
  return v;
}

Value Value::string(std::string s) {
  Value v;
  v.m_data = std::move(s);
  return v;
}

Value Value::array() { return array(Array{}); }

Value Value::object() { return object(Object{}); }

Value Value::array(Array a) {
  Value v;
  v.m_data = std::move(a);
  return v;
}

Value Value::object(Object o) {
  Value v;
  v.m_data = std::move(o);
  return v;
}

// Integers beyond 2^53 may be rounded. A value that is not a number reaches as_float, where
// std::get throws std::bad_variant_access.
double Value::as_double() const {
  switch (type()) {
  case Type::UInt:
    return static_cast<double>(as_uint());
  case Type::Int:
    return static_cast<double>(as_int());
  default:
    return as_float();
  }
}

// Searching from the end makes the last of several equal keys win, also for values parsed in File
// mode. The pointer leads into this object and does not outlive a change to its members.
const Value *Value::find(std::string_view key) const {
  if (!is_object())
    return nullptr;
  const auto &members = as_object();
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    if (it->key == key)
      return &it->value;
  return nullptr;
}

std::string Value::describe() const {
  switch (type()) {
  case Type::Null:
    return "null";
  case Type::Bool:
    return as_bool() ? "boolean `true`" : "boolean `false`";
  case Type::UInt:
    return "integer `" + std::to_string(as_uint()) + "`";
  case Type::Int:
    return "integer `" + std::to_string(as_int()) + "`";
  case Type::Float: {
    std::string out = "floating point `";
    append_number(out, as_float());
    return out + "`";
  }
  case Type::String: {
    std::string out = "string ";
    // Quoting escapes line breaks and quotes, so the found text cannot break up the message.
    append_quoted(out, as_string());
    return out;
  }
  case Type::Array:
    return "sequence";
  case Type::Object:
    return "map";
  }
  return "value";
}

std::string invalid_type(const Value &found, std::string_view expected) {
  return at_position("invalid type: " + found.describe() + ", expected " + std::string(expected),
                     found.pos);
}

std::string invalid_value(const Value &found, std::string_view expected) {
  return at_position("invalid value: " + found.describe() + ", expected " + std::string(expected),
                     found.pos);
}

std::string at_position(std::string message, Position pos) {
  if (!pos.known())
    return message;
  return message + " at line " + std::to_string(pos.line) + " column " + std::to_string(pos.column);
}

} // namespace tsl::json
