/*
 * Reads typed arguments from a command call's JSON payload and frames a failure with the names of
 * the argument and the command. lookup finds the value, a reader function checks its type and
 * converts it, and refuse wraps the reader's cause. The optional getters go through optional_of,
 * the others through record. The system_text getters use readers that also reject NUL characters.
 */
#include "commands/args.h"

#include <algorithm>

namespace tsl::commands {

using json::Value;

// The cause goes last: for the key "shell" of a command "run" the text is "invalid args `shell`
// for command `run`: " and then the cause.
Error Args::refuse(std::string_view key, std::string_view cause) const {
  return fail("invalid args `" + std::string(key) + "` for command `" + m_call.name +
              "`: " + std::string(cause));
}

// A null pointer means that the key is absent, which is no error yet: present and optional_of
// decide that. A found value still belongs to the call's payload, so the pointer must not outlive
// it.
Result<const Value *> Args::lookup(std::string_view key) const {
  if (std::holds_alternative<Bytes>(m_call.payload)) {
    return refuse(key, "command " + m_call.name + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
  }
  return std::get<Value>(m_call.payload).find(key);
}

Result<const Value *> Args::present(std::string_view key) const {
  // A failed lookup skips this test and is returned as it is. A JSON null counts as present here
  // and is left for the reader to refuse.
  auto v = lookup(key);
  if (v && *v == nullptr)
    return refuse(key, "command " + m_call.name + " missing required key " + std::string(key));
  return v;
}

namespace {

// Reads a present value of one kind; the cause is the reader's fault text.
Result<std::string> read_text(const Value &v) {
  if (!v.is_string())
    return fail(json::invalid_type(v, "a string"));
  return v.as_string();
}

// Only a value typed UInt is accepted. An Int is refused as an invalid value, and anything else as
// an invalid type.
Result<uint64_t> read_whole(const Value &v) {
  if (v.type() == Value::Type::UInt)
    return v.as_uint();
  if (v.type() == Value::Type::Int)
    return fail(json::invalid_value(v, "u64"));
  return fail(json::invalid_type(v, "u64"));
}

Result<bool> read_bool(const Value &v) {
  if (!v.is_bool())
    return fail(json::invalid_type(v, "a boolean"));
  return v.as_bool();
}

// One item that is not a string refuses the whole list, and the cause describes that item. An
// empty array gives an empty list.
Result<std::vector<std::string>> read_text_list(const Value &v) {
  if (!v.is_array())
    return fail(json::invalid_type(v, "a sequence"));
  std::vector<std::string> out;
  out.reserve(v.as_array().size());
  for (const auto &item : v.as_array()) {
    if (!item.is_string())
      return fail(json::invalid_type(item, "a string"));
    out.push_back(item.as_string());
  }
  return out;
}

Result<std::map<std::string, std::string>> read_text_object(const Value &v) {
  if (!v.is_object())
    return fail(json::invalid_type(v, "a map"));
  std::map<std::string, std::string> out;
  for (const auto &m : v.as_object()) {
    if (!m.value.is_string())
      return fail(json::invalid_type(m.value, "a string"));
    // When a key occurs twice, the later value wins.
    out[m.key] = m.value.as_string();
  }
  return out;
}

// System interfaces that take C strings stop at the first NUL, so a longer text would be cut there
// without notice.
bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

Error nul_held() { return fail("the text holds a NUL character"); }

Result<std::string> read_system_text(const Value &v) {
  auto r = read_text(v);
  // A type error skips the NUL test and keeps its own cause.
  if (r && holds_nul(*r))
    return nul_held();
  return r;
}

Result<std::vector<std::string>> read_system_text_list(const Value &v) {
  auto r = read_text_list(v);
  if (r && std::any_of(r->begin(), r->end(), holds_nul))
    return nul_held();
  return r;
}

Result<std::map<std::string, std::string>> read_system_text_object(const Value &v) {
  auto r = read_text_object(v);
  // Names are checked as well as values.
  if (r && std::any_of(r->begin(), r->end(), [](const auto &field) {
        return holds_nul(field.first) || holds_nul(field.second);
      }))
    return nul_held();
  return r;
}

// An optional argument: absent and null alike give none, anything else is read by `read`.
template <class T>
Result<std::optional<T>> optional_of(const Args &args, std::string_view key,
                                     Result<T> (*read)(const Value &)) {
  auto v = args.lookup(key);
  // The error from lookup is already framed and passes as it is; the reader's cause below is bare,
  // so refuse frames it.
  if (!v)
    return std::move(v).take_error();
  // The pointer is tested first, since an absent key leaves nothing to ask is_null of.
  if (*v == nullptr || (*v)->is_null())
    return std::optional<T>();
  auto r = read(**v);
  if (!r)
    return args.refuse(key, r.error());
  return std::optional<T>(std::move(r).value());
}

} // namespace

Result<std::string> Args::text(std::string_view key) const { return record(key, read_text); }

Result<std::optional<std::string>> Args::optional_text(std::string_view key) const {
  return optional_of(*this, key, read_text);
}

Result<double> Args::number(std::string_view key) const {
  return record(key, [](const Value &v) -> Result<double> {
    if (!v.is_number())
      return fail(json::invalid_type(v, "f64"));
    return v.as_double();
  });
}

Result<uint64_t> Args::whole(std::string_view key) const { return record(key, read_whole); }

Result<std::optional<uint64_t>> Args::optional_whole(std::string_view key) const {
  return optional_of(*this, key, read_whole);
}

Result<bool> Args::boolean(std::string_view key) const { return record(key, read_bool); }

Result<std::optional<bool>> Args::optional_boolean(std::string_view key) const {
  return optional_of(*this, key, read_bool);
}

Result<std::vector<std::string>> Args::text_list(std::string_view key) const {
  return record(key, read_text_list);
}

Result<std::optional<std::vector<std::string>>>
Args::optional_text_list(std::string_view key) const {
  return optional_of(*this, key, read_text_list);
}

Result<std::optional<std::map<std::string, std::string>>>
Args::optional_text_object(std::string_view key) const {
  return optional_of(*this, key, read_text_object);
}

Result<std::string> Args::system_text(std::string_view key) const {
  return record(key, read_system_text);
}

// An empty string is a value here and not the same as none.
Result<std::optional<std::string>> Args::optional_system_text(std::string_view key) const {
  return optional_of(*this, key, read_system_text);
}

Result<std::optional<std::vector<std::string>>>
Args::optional_system_text_list(std::string_view key) const {
  return optional_of(*this, key, read_system_text_list);
}

Result<std::optional<std::map<std::string, std::string>>>
Args::optional_system_text_object(std::string_view key) const {
  return optional_of(*this, key, read_system_text_object);
}

} // namespace tsl::commands
