// The decoding of an HTTP body to UTF-8 by its charset label as the WHATWG Encoding Standard does
// it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tsl::platform {

// The WHATWG encoding a label names ("windows-1252" for "latin1"), or nullopt.
std::optional<std::string_view> encoding_for_label(std::string_view label);

// The charset parameter of a Content-Type value, or nullopt.
std::optional<std::string> charset_parameter(std::string_view content_type);

// Decodes bytes by an encoding as encoding_for_label names it, a BOM or not; an unknown name is
// UTF-8. Malformed sequences become U+FFFD.
std::string decode_without_bom(std::string_view bytes, std::string_view encoding);

// Decodes a body: a BOM (UTF-8, UTF-16LE, UTF-16BE) wins and is dropped; else the encoding the
// label names; else UTF-8. Malformed sequences become U+FFFD; this never fails.
std::string decode_body(std::string_view bytes, std::optional<std::string_view> label);

} // namespace tsl::platform
