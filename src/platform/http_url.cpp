/*
 * Turns address text into parsed web URLs and back, and checks and builds header text for an HTTP
 * exchange. A start address goes through parse_url and a redirect through resolve_location; either
 * gives a WebUrl or a UrlFault, which describe puts into words. take_user_information then moves
 * credentials out of the URL into an Authorization value.
 */
#include "platform/http_url.h"

#include <sodium.h>

#include <algorithm>

namespace tsl::platform::http {

namespace {

// Decodes once only, so "%2540" gives "%40". "%40" becomes 4 * 16 + 0 = 64, which is "@"; an
// incomplete or non-hex escape such as "%4" or "%zz" stays as written.
std::string percent_decode(std::string_view s) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9')
      return c - '0';
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

} // namespace

// Changes ASCII letters only, whatever the locale, so other bytes pass through untouched.
std::string lower(std::string s) {
  for (char &c : s)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

bool valid_field_name(const std::string &name) {
  static const std::string_view extra = "!#$%&'*+-.^_`|~";
  if (name.empty())
    return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           extra.find(c) != std::string_view::npos;
  });
}

// Refuses CR, LF and NUL among the control characters, so a value cannot end its header line
// early; tab and an empty value pass. Without the unsigned cast, bytes from 128 up could count as
// negative and be refused.
bool valid_field_value(const std::string &value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return (b < 32 && b != '\t') || b == 127;
  });
}

UrlParse parse_url(const std::string &text) {
  // A monitor asks for the same address time after time: a copy of the last address parsed on
  // this thread costs a small part of a parse. Only copies leave it, so nothing changes it.
  struct Parsed {
    std::string text;
    std::optional<WebUrl> url;
  };
  // One copy per thread needs no lock.
  thread_local Parsed last;
  // Testing url first keeps an empty text from matching the initial state. Faults are not stored,
  // so a bad address is parsed again each time.
  if (last.url && last.text == text)
    return *last.url;
  auto parsed = parse_web_url(text, nullptr);
  if (auto *url = std::get_if<WebUrl>(&parsed)) {
    last.text = text;
    last.url = *url;
  }
  return parsed;
}

UrlParse resolve_location(std::string_view location, const WebUrl &current) {
  return parse_web_url(location, &current);
}

std::string describe(const UrlFault &fault) {
  if (fault.kind == UrlFault::other_scheme)
    return "URL scheme is not allowed: " + fault.scheme;
  return "builder error: not a valid http or https URL";
}

// Changes the URL: its credentials are cleared once taken, so a second call returns nothing.
// "user" and "p%40ss" are joined as "user:p@ss" and give "Basic dXNlcjpwQHNz"; a name alone still
// gets its colon.
std::optional<std::string> take_user_information(WebUrl &url) {
  if (url.username.empty() && url.password.empty())
    return std::nullopt;
  std::string credentials = percent_decode(url.username) + ":" + percent_decode(url.password);
  url.username.clear();
  url.password.clear();
  // The length includes the terminating NUL: 9 bytes of credentials need 12 characters and 1 more.
  std::string encoded(sodium_base64_ENCODED_LEN(credentials.size(), sodium_base64_VARIANT_ORIGINAL),
                      '\0');
  sodium_bin2base64(encoded.data(), encoded.size(),
                    reinterpret_cast<const unsigned char *>(credentials.data()), credentials.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  encoded.resize(encoded.size() - 1); // the terminating NUL
  return "Basic " + encoded;
}

std::string sent_form(const WebUrl &url) {
  return url.scheme + "://" + url.host_and_port() + url.target();
}

} // namespace tsl::platform::http
