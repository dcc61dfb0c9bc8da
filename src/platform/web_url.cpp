// The URL Standard's basic URL parser, its states in its own order, for the special schemes http
// and https; any other scheme is told apart once its name is read.
#include "platform/web_url.h"

#include <cstddef>

namespace tsl::platform::http {

namespace {

// Input bytes are read as unsigned char, 0 to 255, so -1 cannot be mistaken for one of them.
constexpr int eof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower_ascii(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// The percent-encode sets; every byte below 0x20 or from 0x7F up is in all of them.
enum class Set { fragment, query, special_query, path, userinfo };

bool in_set(unsigned char b, Set set) {
  if (b < 0x20 || b >= 0x7F)
    return true;
  std::string_view extra;
  switch (set) {
  case Set::fragment:
    extra = " \"<>`";
    break;
  case Set::query:
    extra = " \"#<>";
    break;
  case Set::special_query:
    // Unlike the plain query set, this one also encodes the apostrophe.
    extra = " \"#<>'";
    break;
  case Set::path:
    extra = " \"#<>?`{}";
    break;
  case Set::userinfo:
    extra = " \"#<>?`{}/:;=@[\\]^|";
    break;
  }
  return extra.find(static_cast<char>(b)) != std::string_view::npos;
}

// A percent sign is in none of the sets, so escapes already in the input pass through unchanged:
// "%20" stays "%20", while a space becomes "%20" and the byte 0xE9 becomes "%E9".
void encode_into(std::string &out, unsigned char b, Set set) {
  static constexpr char hex[] = "0123456789ABCDEF";
  if (!in_set(b, set)) {
    out += static_cast<char>(b);
    return;
  }
  out += '%';
  out += hex[b >> 4];
  out += hex[b & 15];
}

// Only s is folded, so lower_text must already be in lower case.
bool equals_folded(std::string_view s, std::string_view lower_text) {
  if (s.size() != lower_text.size())
    return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (lower_ascii(static_cast<unsigned char>(s[i])) != lower_text[i])
      return false;
  return true;
}

// Dot segments count in their escaped spellings too, so "%2E%2e" climbs a level just as ".." does.
bool single_dot(std::string_view s) { return s == "." || equals_folded(s, "%2e"); }
bool double_dot(std::string_view s) {
  return s == ".." || equals_folded(s, ".%2e") || equals_folded(s, "%2e.") ||
         equals_folded(s, "%2e%2e");
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http")
    return 80;
  if (scheme == "https")
    return 443;
  return std::nullopt;
}

// Leading and trailing C0 controls and spaces go, and every tab and newline inside.
std::string preprocess(std::string_view input) {
  std::size_t a = 0, b = input.size();
  while (a < b && static_cast<unsigned char>(input[a]) <= 0x20)
    ++a;
  while (b > a && static_cast<unsigned char>(input[b - 1]) <= 0x20)
    --b;
  std::string s;
  s.reserve(b - a);
  for (std::size_t i = a; i < b; ++i)
    if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r')
      s += input[i];
  return s;
}

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  path_start,
  path,
  query,
  fragment,
};

} // namespace

// Runs a state machine over the cleaned input, one character per turn, with buffer holding the
// piece being read. A state that does --p hands the same character to the next state, because the
// loop then adds one again. Faults return at once; otherwise the loop ends after some state has
// handled the end of the input.
UrlParse parse_web_url(std::string_view input, const WebUrl *base) {
  const std::string s = preprocess(input);
  const auto n = static_cast<std::ptrdiff_t>(s.size());
  WebUrl url;
  State state = State::scheme_start;
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  // Any index outside the input reads as eof, so states may look ahead with at(p + 1) without a
  // bounds check.
  auto at = [&](std::ptrdiff_t i) {
    return i >= 0 && i < n ? static_cast<unsigned char>(s[static_cast<std::size_t>(i)]) : eof;
  };
  auto unparsable = [] { return UrlFault{UrlFault::unparsable, {}}; };
  // Going up from an empty path does nothing, so surplus ".." segments stop at the root.
  auto shorten = [&] {
    if (!url.path.empty())
      url.path.pop_back();
  };

  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    switch (state) {
    case State::scheme_start:
      if (is_alpha(c)) {
        buffer += lower_ascii(c);
        state = State::scheme;
      } else {
        state = State::no_scheme;
        --p;
      }
      break;
    case State::scheme:
      if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer += lower_ascii(c);
      } else if (c == ':') {
        // The name before the colon decides, so "localhost:8080" is reported as the other scheme
        // "localhost".
        if (buffer != "http" && buffer != "https")
          return UrlFault{UrlFault::other_scheme, buffer};
        url.scheme = std::move(buffer);
        // A moved-from string has no specified content; clearing it makes the buffer ready for the
        // next piece.
        buffer.clear();
        // With a base of the same scheme, "http:page" is a relative reference; without one, "page"
        // is read as the host.
        state = base && base->scheme == url.scheme ? State::special_relative_or_authority
                                                   : State::special_authority_slashes;
      } else {
        buffer.clear();
        state = State::no_scheme;
        // No colon followed, so what looked like a scheme was ordinary text. The loop's increment
        // turns -1 into 0 and the input is read again from its start.
        p = -1;
      }
      break;
    case State::no_scheme:
      // Every base here is a special URL (never an opaque path, never a file URL).
      if (!base)
        return unparsable();
      state = State::relative;
      --p;
      break;
    case State::special_relative_or_authority:
      if (c == '/' && at(p + 1) == '/') {
        state = State::special_authority_ignore_slashes;
        ++p;
      } else {
        state = State::relative;
        --p;
      }
      break;
    case State::relative:
      url.scheme = base->scheme;
      if (c == '/' || c == '\\') {
        state = State::relative_slash;
      } else {
        // Everything but the fragment is inherited first, then cut back by what the reference
        // starts with. An empty reference thus gives the base without its fragment, and "?q" keeps
        // the base's path.
        url.username = base->username;
        url.password = base->password;
        url.host = base->host;
        url.host_kind = base->host_kind;
        url.port = base->port;
        url.path = base->path;
        url.query = base->query;
        if (c == '?') {
          url.query.emplace();
          state = State::query;
        } else if (c == '#') {
          url.fragment.emplace();
          state = State::fragment;
        } else if (c != eof) {
          url.query.reset();
          // The base's last segment gives way to the reference: "c" against "/a/b" gives "/a/c".
          shorten();
          state = State::path;
          --p;
        }
      }
      break;
    case State::relative_slash:
      // A second slash starts a new authority, as in "//host/x"; a single one keeps the base's
      // host and credentials but begins an empty path.
      if (c == '/' || c == '\\') {
        state = State::special_authority_ignore_slashes;
      } else {
        url.username = base->username;
        url.password = base->password;
        url.host = base->host;
        url.host_kind = base->host_kind;
        url.port = base->port;
        state = State::path;
        --p;
      }
      break;
    case State::special_authority_slashes:
      if (c == '/' && at(p + 1) == '/') {
        state = State::special_authority_ignore_slashes;
        ++p;
      } else {
        state = State::special_authority_ignore_slashes;
        --p;
      }
      break;
    case State::special_authority_ignore_slashes:
      if (c != '/' && c != '\\') {
        state = State::authority;
        --p;
      }
      break;
    case State::authority:
      if (c == '@') {
        // An earlier "@" turned out to belong to the credentials, so it is put back encoded:
        // "a@b@h" gives the username "a%40b" and the host "h".
        if (at_sign_seen)
          buffer.insert(0, "%40");
        at_sign_seen = true;
        for (char b : buffer) {
          // Only the first colon separates name and password; later ones are encoded, so "u:p:q@"
          // gives the password "p%3Aq".
          if (b == ':' && !password_token_seen) {
            password_token_seen = true;
            continue;
          }
          encode_into(password_token_seen ? url.password : url.username,
                      static_cast<unsigned char>(b), Set::userinfo);
        }
        buffer.clear();
      } else if (c == eof || c == '/' || c == '?' || c == '#' || c == '\\') {
        if (at_sign_seen && buffer.empty())
          return unparsable();
        // The text since the last "@" was the host and port. Going back by its length plus one
        // lets the loop's increment land on its first character, and the host state reads it
        // again.
        p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
        buffer.clear();
        state = State::host;
      } else {
        buffer += static_cast<char>(c);
      }
      break;
    case State::host:
      // Inside brackets a colon belongs to the IPv6 address and does not begin a port.
      if (c == ':' && !inside_brackets) {
        if (buffer.empty())
          return unparsable();
        auto host = parse_host(buffer);
        if (!host)
          return unparsable();
        url.host = std::move(host->first);
        url.host_kind = host->second;
        buffer.clear();
        state = State::port;
      } else if (c == eof || c == '/' || c == '?' || c == '#' || c == '\\') {
        // The delimiter is left for path_start, which must see whether it is a slash.
        --p;
        if (buffer.empty())
          return unparsable();
        auto host = parse_host(buffer);
        if (!host)
          return unparsable();
        url.host = std::move(host->first);
        url.host_kind = host->second;
        buffer.clear();
        state = State::path_start;
      } else {
        if (c == '[')
          inside_brackets = true;
        if (c == ']')
          inside_brackets = false;
        buffer += static_cast<char>(c);
      }
      break;
    case State::port:
      if (is_digit(c)) {
        buffer += static_cast<char>(c);
      } else if (c == eof || c == '/' || c == '?' || c == '#' || c == '\\') {
        if (!buffer.empty()) {
          uint32_t port = 0;
          for (char d : buffer) {
            port = port * 10 + static_cast<uint32_t>(d - '0');
            // Checking after each digit keeps the number far below overflow however many digits
            // come; leading zeros do no harm.
            if (port > 65535)
              return unparsable();
          }
          if (port == default_port(url.scheme))
            url.port.reset();
          else
            url.port = static_cast<uint16_t>(port);
          buffer.clear();
        }
        state = State::path_start;
        --p;
      } else {
        return unparsable();
      }
      break;
    case State::path_start:
      state = State::path;
      if (c != '/' && c != '\\')
        --p;
      break;
    case State::path:
      if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
        bool slash = c == '/' || c == '\\';
        // A dot segment at the end of the path leaves an empty segment, which keeps the trailing
        // slash: "/a/b/.." becomes "/a/", while "/a/../b" becomes "/b".
        if (double_dot(buffer)) {
          shorten();
          if (!slash)
            url.path.emplace_back();
        } else if (single_dot(buffer)) {
          if (!slash)
            url.path.emplace_back();
        } else {
          url.path.push_back(std::move(buffer));
        }
        buffer.clear();
        if (c == '?') {
          url.query.emplace();
          state = State::query;
        } else if (c == '#') {
          url.fragment.emplace();
          state = State::fragment;
        }
      } else {
        encode_into(buffer, static_cast<unsigned char>(c), Set::path);
      }
      break;
    case State::query:
      if (c == '#') {
        url.fragment.emplace();
        state = State::fragment;
      } else if (c != eof) {
        // The query was engaged by whichever state switched here, so the dereference holds; the
        // same goes for the fragment below.
        encode_into(*url.query, static_cast<unsigned char>(c), Set::special_query);
      }
      break;
    case State::fragment:
      if (c != eof)
        encode_into(*url.fragment, static_cast<unsigned char>(c), Set::fragment);
      break;
    }
    // Tested after the switch so that a state gets to handle eof. One that steps back at eof
    // brings p below n, and the loop goes on for the next state.
    if (p >= n)
      break;
  }
  return url;
}

std::string WebUrl::host_and_port() const {
  return port ? host + ":" + std::to_string(*port) : host;
}

// Needs a scheme of http or https, since default_port gives nothing to dereference for any other.
uint16_t WebUrl::effective_port() const { return port ? *port : *default_port(scheme); }

std::string WebUrl::target() const {
  std::string out;
  for (const auto &segment : path) {
    out += '/';
    out += segment;
  }
  // A query that is present but empty still writes its "?", so "/a?" and "/a" stay distinct.
  if (query) {
    out += '?';
    out += *query;
  }
  return out;
}

std::string WebUrl::href() const {
  std::string out = scheme + "://";
  // A password alone is enough for the "@": an empty username with password "p" is written ":p@".
  if (!username.empty() || !password.empty()) {
    out += username;
    if (!password.empty())
      out += ":" + password;
    out += '@';
  }
  out += host_and_port();
  out += target();
  if (fragment)
    out += "#" + *fragment;
  return out;
}

} // namespace tsl::platform::http
