// The one member reader and writer behind every record: each record lists its members once, in
// declared order, and this reads them from an object (any order, unknown keys skipped, a key given
// twice refused) or from the array form, and writes them all in order, unset ones as null.
// Values parsed from a file carry positions, so fault texts end with " at line L column C".
#pragma once

#include "core/result.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::records {

using json::Value;
using json::Writer;

// Readers of member values; the fault texts follow serde's wording.
Result<void> read_value(std::string &out, const Value &v);
Result<void> read_value(bool &out, const Value &v);
Result<void> read_value(uint16_t &out, const Value &v);
Result<void> read_value(uint32_t &out, const Value &v);
Result<void> read_value(uint64_t &out, const Value &v);
Result<void> read_value(int32_t &out, const Value &v);
Result<void> read_value(double &out, const Value &v);
Result<void> read_value(std::vector<std::string> &out, const Value &v);
Result<void> read_value(std::map<std::string, std::string> &out, const Value &v);

void write_value(Writer &w, const std::string &s);
void write_value(Writer &w, bool b);
void write_value(Writer &w, uint16_t u);
void write_value(Writer &w, uint32_t u);
void write_value(Writer &w, uint64_t u);
void write_value(Writer &w, int32_t i);
void write_value(Writer &w, double d);
void write_value(Writer &w, const std::vector<std::string> &list);
void write_value(Writer &w, const std::map<std::string, std::string> &map);

template <class T> Result<void> read_value(std::optional<T> &out, const Value &v) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  T item{};
  auto r = read_value(item, v);
  if (!r)
    return r;
  out = std::move(item);
  return {};
}

template <class T> void write_value(Writer &w, const std::optional<T> &o) {
  if (o)
    write_value(w, *o);
  else
    w.null();
}

// A list of records (a list of texts has its own overload above).
template <class T> Result<void> read_value(std::vector<T> &out, const Value &v) {
  if (!v.is_array())
    return fail(json::invalid_type(v, "a sequence"));
  out.clear();
  out.reserve(v.as_array().size());
  for (const auto &item : v.as_array()) {
    out.emplace_back();
    auto r = read_value(out.back(), item);
    if (!r)
      return r;
  }
  return {};
}

template <class T> void write_value(Writer &w, const std::vector<T> &list) {
  w.begin_array();
  for (const auto &item : list)
    write_value(w, item);
  w.end_array();
}

// Required members must be seen and not null; optional ones may be absent or null; defaulted ones
// keep the value the record starts with when absent (null is still a fault for them).
enum class Presence : uint8_t { Required, Optional, Defaulted };

template <class T> struct Field {
  std::string_view key;
  Presence presence;
  Result<void> (*read)(T &, const Value &);
  void (*write)(Writer &, const T &);
};

template <class> struct MemberOf;
template <class C, class M> struct MemberOf<M C::*> {
  using Class = C;
  using Type = M;
};

template <class> inline constexpr bool is_optional = false;
template <class T> inline constexpr bool is_optional<std::optional<T>> = true;

// field<&Record::member>("key"): required or optional by the member's type.
template <auto P>
constexpr Field<typename MemberOf<decltype(P)>::Class> field(std::string_view key,
                                                             bool defaulted = false) {
  using C = typename MemberOf<decltype(P)>::Class;
  using M = typename MemberOf<decltype(P)>::Type;
  Presence presence = defaulted        ? Presence::Defaulted
                      : is_optional<M> ? Presence::Optional
                                       : Presence::Required;
  return {key, presence, [](C &c, const Value &v) { return read_value(c.*P, v); },
          [](Writer &w, const C &c) { write_value(w, c.*P); }};
}

template <auto P>
constexpr Field<typename MemberOf<decltype(P)>::Class> defaulted_field(std::string_view key) {
  return field<P>(key, true);
}

namespace detail {
std::string missing_field(std::string_view key, json::Position pos);
std::string duplicate_field(std::string_view key, json::Position pos);
std::string invalid_length(std::size_t found, std::string_view expected, json::Position pos);
} // namespace detail

// Reads the members of an object by the table; `skip` is a key that the caller reads itself
// (the tag of an action), or empty.
template <class T>
Result<void> read_object(T &out, const Value &v, std::span<const Field<T>> fields,
                         std::string_view skip = {}) {
  uint32_t seen = 0; // tables hold at most 32 members
  for (const auto &m : v.as_object()) {
    if (!skip.empty() && m.key == skip)
      continue;
    std::size_t i = 0;
    while (i < fields.size() && fields[i].key != m.key)
      ++i;
    if (i == fields.size())
      continue;
    if (seen & (1u << i))
      return fail(detail::duplicate_field(m.key, m.key_pos));
    seen |= 1u << i;
    if (m.value.is_null() && fields[i].presence == Presence::Optional)
      continue;
    auto r = fields[i].read(out, m.value);
    if (!r)
      return r;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].presence == Presence::Required && !(seen & (1u << i)))
      return fail(detail::missing_field(fields[i].key, v.pos));
  }
  return {};
}

// Reads the array form from its member values; `expected` names the record with its length.
template <class T>
Result<void> read_elements(T &out, std::span<const Value> items, json::Position pos,
                           std::span<const Field<T>> fields, std::string_view expected) {
  if (items.size() > fields.size())
    return fail(detail::invalid_length(items.size(), "fewer elements in array", pos));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i >= items.size()) {
      if (fields[i].presence == Presence::Defaulted)
        continue;
      return fail(detail::invalid_length(i, expected, pos));
    }
    if (items[i].is_null() && fields[i].presence == Presence::Optional)
      continue;
    auto r = fields[i].read(out, items[i]);
    if (!r)
      return r;
  }
  return {};
}

// A whole record: `name` is "Workspace", giving the texts "struct Workspace" and
// "struct Workspace with 7 elements".
template <class T>
Result<void> read_record(T &out, const Value &v, std::span<const Field<T>> fields,
                         std::string_view name) {
  if (v.is_object())
    return read_object(out, v, fields);
  if (v.is_array()) {
    std::string expected =
        "struct " + std::string(name) + " with " + std::to_string(fields.size()) + " elements";
    return read_elements(out, std::span<const Value>(v.as_array()), v.pos, fields, expected);
  }
  return fail(json::invalid_type(v, "struct " + std::string(name)));
}

template <class T>
void write_members(Writer &w, const T &record, std::span<const Field<T>> fields) {
  for (const auto &f : fields) {
    w.key(f.key);
    f.write(w, record);
  }
}

template <class T> void write_record(Writer &w, const T &record, std::span<const Field<T>> fields) {
  w.begin_object();
  write_members(w, record, fields);
  w.end_object();
}

// A record from an already parsed value (command arguments, nested values).
template <class T> Result<T> from_value(const Value &v) {
  T out{};
  auto r = read_value(out, v);
  if (!r)
    return std::move(r).take_error();
  return out;
}

// A file's text: strict JSON with positions and repeated keys kept, then the value reader.
template <class T>
Result<T> read_text(std::string_view text, Result<T> (*from_value)(const Value &)) {
  auto v = json::parse(text, json::Mode::File);
  if (!v)
    return std::move(v).take_error();
  return from_value(*v);
}

// Writes a record alone as pretty (files) or compact (answers) text.
template <class T> std::string write_text(const T &record, Writer::Style style) {
  Writer w(style);
  write_value(w, record);
  return w.take();
}

} // namespace tsl::records
