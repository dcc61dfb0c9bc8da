// The addresses and fields of the HTTP client: parsing and resolving URLs as the client follows
// redirects, the user information turned into Basic authorization, the Referer, field checks.
// Internal to the HTTP client.
#pragma once

#include "core/result.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

namespace tsl::platform::http {

std::string lower(std::string s);
bool valid_field_name(const std::string &name);
bool valid_field_value(const std::string &value);
// The WHATWG URL parser ignores C0 controls and spaces at either end.
std::string trim_url(std::string url);

struct CurlUrlFree {
  void operator()(CURLU *h) const { curl_url_cleanup(h); }
};
using UrlHandle = std::unique_ptr<CURLU, CurlUrlFree>;

// A parsed address; curl takes the parsed form as it is (CURLOPT_CURLU) rather than parsing
// the text again, and the parts only a redirect looks at are read when asked for.
struct Url {
  UrlHandle handle;
  std::string scheme; // http or https

  std::string text() const;
  std::string host() const; // in lower case
  std::string port() const; // the scheme's own when none is given
  // The host is an IPv4 or IPv6 address itself, which no look-up resolves.
  bool host_is_address() const;
};

// Parses an absolute http or https URL, or resolves a reference against `base`. A text that is
// no URL fails with "builder error: ..."; another scheme with "URL scheme is not allowed: ...".
Result<Url> parse_url(const std::string &text, const Url *base);
// A Location resolved against the current address; an empty one names that address itself,
// without its fragment.
Result<Url> resolve_location(const std::string &location, const Url &current);
// User information leaves the address and comes back as the value of a Basic Authorization
// field, which then follows the redirect rules of any Authorization field the caller gave.
std::optional<std::string> take_user_information(Url &url);
// The previous address as a Referer: no user information, no fragment.
std::string referer_of(const Url &url);

} // namespace tsl::platform::http
