// Web addresses as the WHATWG URL Standard parses and serialises them, for the schemes the HTTP
// client speaks (http and https): the same rules for a typed address and for a redirect's
// Location, resolved against the current one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tsl::platform::http {

enum class HostKind { domain, ipv4, ipv6 };

struct WebUrl {
  std::string scheme;             // http or https
  std::string username, password; // percent-encoded
  std::string host;               // serialised: a lower-case domain, a.b.c.d or [v6]
  HostKind host_kind = HostKind::domain;
  std::optional<uint16_t> port; // none: the scheme's own
  std::vector<std::string> path;
  std::optional<std::string> query, fragment;

  std::string href() const;
  // The host with a port given that is not the scheme's own.
  std::string host_and_port() const;
  uint16_t effective_port() const;
  // The path and query, as sent in a request line.
  std::string target() const;
};

// Why a text gives no address: it is no URL at all, or a URL of a scheme the client does not
// speak (whose parts are then not looked at).
struct UrlFault {
  enum Kind { unparsable, other_scheme } kind;
  std::string scheme; // the other scheme's name
};

using UrlParse = std::variant<WebUrl, UrlFault>;

// Parses `input` as an absolute address, or as a reference against `base` when one is given. The
// input is bytes: those of a code point beyond ASCII, or of no valid UTF-8 at all, are
// percent-encoded one at a time where the Standard encodes, and make a host fail.
UrlParse parse_web_url(std::string_view input, const WebUrl *base);

// The Standard's host parser for a special scheme's host (not percent-decoded yet).
std::optional<std::pair<std::string, HostKind>> parse_host(std::string_view input);

} // namespace tsl::platform::http
