// The strict JSON reader (RFC 8259): no byte-order mark, no comments, no trailing commas, nothing
// but white space after the value. Fault texts end with " at line L column C".
#pragma once

#include "core/result.h"
#include "json/value.h"

#include <string_view>

namespace tsl::json {

enum class Mode {
  // Files: every member is kept, so a record reader can refuse a repeated key, and each value
  // knows its position for fault texts.
  File,
  // Command arguments: a repeated key holds its last value; values carry no position.
  Arguments,
};

Result<Value> parse(std::string_view text, Mode mode = Mode::File);

} // namespace tsl::json
