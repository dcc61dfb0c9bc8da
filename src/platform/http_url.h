// The addresses and fields of the HTTP client: the monitor's address and each redirect's Location
// parsed by the URL Standard, the user information turned into Basic authorization, the form
// handed to curl and sent as Referer, field checks. Internal to the HTTP client.
#pragma once

#include "platform/web_url.h"

#include <optional>
#include <string>
#include <string_view>

namespace tsl::platform::http {

std::string lower(std::string s);
bool valid_field_name(const std::string &name);
bool valid_field_value(const std::string &value);

// An absolute http or https address.
UrlParse parse_url(const std::string &text);
// A Location resolved against the current address; an empty one names that address itself,
// without its fragment.
UrlParse resolve_location(std::string_view location, const WebUrl &current);
// The failure answer's description of a text that gives no address.
std::string describe(const UrlFault &fault);
// User information leaves the address and comes back as the value of a Basic Authorization
// field, which then follows the redirect rules of any Authorization field the caller gave.
std::optional<std::string> take_user_information(WebUrl &url);
// The address without user information and fragment: what curl is handed, byte for byte, and
// the Referer of the next hop.
std::string sent_form(const WebUrl &url);

} // namespace tsl::platform::http
