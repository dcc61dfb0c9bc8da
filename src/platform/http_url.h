// The addresses and fields of the HTTP client: parsing and resolving URLs as the client follows
// redirects, the user information turned into Basic authorization, the Referer, field checks.
// Internal to the HTTP client.
#pragma once

#include "core/result.h"

#include <optional>
#include <string>

namespace tsl::platform::http {

std::string lower(std::string s);
bool valid_field_name(const std::string &name);
bool valid_field_value(const std::string &value);
// The WHATWG URL parser ignores C0 controls and spaces at either end.
std::string trim_url(const std::string &url);

struct Url {
  std::string text, scheme, host, port;
};

// Parses an absolute http or https URL, or resolves a reference against `base`. A text that is
// no URL fails with "builder error: ..."; another scheme with "URL scheme is not allowed: ...".
Result<Url> parse_url(const std::string &text, const std::string *base);
// A Location resolved against the current address; an empty one names that address itself.
Result<Url> resolve_location(const std::string &location, const std::string &current);
// User information leaves the address and comes back as the value of a Basic Authorization
// field, which then follows the redirect rules of any Authorization field the caller gave.
std::optional<std::string> take_user_information(Url &url);
// The previous address as a Referer: no user information, no fragment.
std::string referer_of(const std::string &text);

} // namespace tsl::platform::http
