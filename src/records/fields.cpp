/*
 * Converts single JSON values to and from the C++ types that record members have, and builds the
 * fault texts for missing, duplicate and miscounted fields. Overload resolution on the member's
 * type picks the reader or writer. Readers check the JSON kind before they touch the output and
 * return a failure that names the expected type; the integer readers share one template that also
 * checks the range.
 */
#include "records/fields.h"

#include <limits>

namespace tsl::records {

namespace detail {

// The key is set in backticks and the position is added by json::at_position, as in the two
// builders below.
std::string missing_field(std::string_view key, json::Position pos) {
  return json::at_position("missing field `" + std::string(key) + "`", pos);
}

std::string duplicate_field(std::string_view key, json::Position pos) {
  return json::at_position("duplicate field `" + std::string(key) + "`", pos);
}

std::string invalid_length(std::size_t found, std::string_view expected, json::Position pos) {
  return json::at_position(
      "invalid length " + std::to_string(found) + ", expected " + std::string(expected), pos);
}

} // namespace detail

Result<void> read_value(std::string &out, const Value &v) {
  if (!v.is_string())
    return fail(json::invalid_type(v, "a string"));
  out = v.as_string();
  return {};
}

Result<void> read_value(bool &out, const Value &v) {
  if (!v.is_bool())
    return fail(json::invalid_type(v, "a boolean"));
  out = v.as_bool();
  return {};
}

namespace {

// Only a JSON integer fits: 12.0 and 1e2 are floats and wrong in kind, -1 and 2^32 wrong in value
// for a u32. `name` is the type's name in the fault texts ("u32").
template <class I> Result<void> read_integer(I &out, const Value &v, std::string_view name) {
  using limits = std::numeric_limits<I>;
  switch (v.type()) {
  case Value::Type::UInt:
    // The limit is widened to 64 bits so that both sides are unsigned; for a u16, 65535 passes and
    // 65536 is an invalid value.
    if (v.as_uint() > static_cast<uint64_t>(limits::max()))
      return fail(json::invalid_value(v, name));
    out = static_cast<I>(v.as_uint());
    return {};
  case Value::Type::Int:
    // Only the lower limit is tested, which relies on Int holding negative numbers and UInt the
    // rest. For the unsigned types the limit is 0, so -1 fails; an i32 accepts down to
    // -2147483648.
    if (v.as_int() < static_cast<int64_t>(limits::min()))
      return fail(json::invalid_value(v, name));
    out = static_cast<I>(v.as_int());
    return {};
  default:
    return fail(json::invalid_type(v, name));
  }
}

} // namespace

Result<void> read_value(uint16_t &out, const Value &v) { return read_integer(out, v, "u16"); }
Result<void> read_value(uint32_t &out, const Value &v) { return read_integer(out, v, "u32"); }
Result<void> read_value(uint64_t &out, const Value &v) { return read_integer(out, v, "u64"); }
Result<void> read_value(int32_t &out, const Value &v) { return read_integer(out, v, "i32"); }

Result<void> read_value(double &out, const Value &v) {
  if (!v.is_number())
    return fail(json::invalid_type(v, "f64"));
  out = v.as_double();
  return {};
}

Result<void> read_value(std::vector<std::string> &out, const Value &v) {
  if (!v.is_array())
    return fail(json::invalid_type(v, "a sequence"));
  // Cleared only after the kind check, so a value that is not an array leaves the old list alone.
  // A wrong item later on leaves the items read before it, so the output is not to be used after a
  // failure.
  out.clear();
  out.reserve(v.as_array().size());
  for (const auto &item : v.as_array()) {
    if (!item.is_string())
      return fail(json::invalid_type(item, "a string"));
    out.push_back(item.as_string());
  }
  return {};
}

Result<void> read_value(std::map<std::string, std::string> &out, const Value &v) {
  if (!v.is_object())
    return fail(json::invalid_type(v, "a map"));
  // As with the list, a failure further on leaves the map partly filled.
  out.clear();
  // A name given twice keeps its last value.
  for (const auto &m : v.as_object()) {
    if (!m.value.is_string())
      return fail(json::invalid_type(m.value, "a string"));
    out[m.key] = m.value.as_string();
  }
  return {};
}

void write_value(Writer &w, const std::string &s) { w.string(s); }
void write_value(Writer &w, bool b) { w.boolean(b); }
void write_value(Writer &w, uint16_t u) { w.uint(u); }
void write_value(Writer &w, uint32_t u) { w.uint(u); }
void write_value(Writer &w, uint64_t u) { w.uint(u); }
void write_value(Writer &w, int32_t i) { w.sint(i); }
void write_value(Writer &w, double d) { w.number(d); }

void write_value(Writer &w, const std::vector<std::string> &list) {
  w.begin_array();
  for (const auto &s : list)
    w.string(s);
  w.end_array();
}

void write_value(Writer &w, const std::map<std::string, std::string> &map) {
  w.begin_object();
  // std::map iterates in key order, so members are written sorted by name whatever order they were
  // read in: "b" then "a" comes out as "a" then "b".
  for (const auto &[k, v] : map) {
    w.key(k);
    w.string(v);
  }
  w.end_object();
}

} // namespace tsl::records
