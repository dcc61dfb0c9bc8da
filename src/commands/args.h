// Argument readers, one per argument kind. Each gives the value or the framed rejection text
// "invalid args `key` for command `name`: cause". Optional readers treat absent and null alike.
#pragma once

#include "commands/call.h"
#include "core/result.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::commands {

class Args {
public:
  explicit Args(const Call &call) : m_call(call) {}

  Result<std::string> text(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  Result<uint64_t> whole(std::string_view key) const;
  Result<std::optional<uint64_t>> optional_whole(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  Result<std::vector<std::string>> text_list(std::string_view key) const;
  Result<std::optional<std::vector<std::string>>> optional_text_list(std::string_view key) const;
  Result<std::optional<std::map<std::string, std::string>>>
  optional_text_object(std::string_view key) const;

  // The text readers for a text that reaches the system (a program's arguments, a path, an
  // address, a header, a file name): the system would cut it short at a NUL character, so a text
  // that holds one is refused.
  Result<std::string> system_text(std::string_view key) const;
  Result<std::optional<std::string>> optional_system_text(std::string_view key) const;
  Result<std::optional<std::vector<std::string>>>
  optional_system_text_list(std::string_view key) const;
  Result<std::optional<std::map<std::string, std::string>>>
  optional_system_text_object(std::string_view key) const;

  // A record read by its argument reader, Result<T> reader(const json::Value &); the reader
  // itself refuses null and values of the wrong kind.
  template <class Reader>
  auto record(std::string_view key, Reader reader) const -> decltype(reader(json::Value{})) {
    auto v = present(key);
    if (!v)
      return std::move(v).take_error();
    auto r = reader(**v);
    if (!r)
      return refuse(key, r.error());
    return r;
  }

  // The value under the key, or nullptr when absent; a bytes payload is refused.
  Result<const json::Value *> lookup(std::string_view key) const;
  // The value under a required key (null included); absent keys and bytes payloads are refused.
  Result<const json::Value *> present(std::string_view key) const;
  Error refuse(std::string_view key, std::string_view cause) const;

private:
  const Call &m_call;
};

} // namespace tsl::commands
