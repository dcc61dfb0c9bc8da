/*
 * Turns version text into three numbers plus pre-release identifiers, and puts two such versions
 * in order. parse_version cuts the text from its end: build metadata first, then the pre-release,
 * and what is left has to be exactly three numbers. compare counts on the parser's checks, so a
 * Version filled in by hand has to follow the same rules.
 */
#include "updater/version.h"

#include <algorithm>
#include <charconv>

namespace tsl::updater {

namespace {

bool all_digits(std::string_view s) {
  if (s.empty())
    return false;
  for (char c : s)
    if (c < '0' || c > '9')
      return false;
  return true;
}

bool parse_number(std::string_view s, uint64_t &out) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0'))
    return false;
  // A number above 18446744073709551615 makes from_chars report out of range, so it is refused,
  // not wrapped.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Keeps empty parts, so "1..2" gives three and the callers can refuse it.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos)
      return parts;
    s.remove_prefix(at + 1);
  }
}

} // namespace

Result<Version> parse_version(std::string_view text) {
  auto bad = [&] { return fail("invalid version \"" + std::string(text) + "\""); };
  std::string_view s = text;
  if (s.starts_with('v'))
    s.remove_prefix(1);
  // Build metadata goes first because it may hold a '-': "1.0.0+a-b" is a plain release.
  if (auto plus = s.find('+'); plus != std::string_view::npos) {
    for (auto part : split(s.substr(plus + 1), '.'))
      if (part.empty() || !std::all_of(part.begin(), part.end(), identifier_char))
        return bad();
    s = s.substr(0, plus);
  }
  Version v;
  if (auto dash = s.find('-'); dash != std::string_view::npos) {
    for (auto part : split(s.substr(dash + 1), '.')) {
      if (part.empty() || !std::all_of(part.begin(), part.end(), identifier_char))
        return bad();
      if (all_digits(part) && part.size() > 1 && part[0] == '0')
        return bad();
      v.pre.emplace_back(part);
    }
    s = s.substr(0, dash);
  }
  auto core = split(s, '.');
  if (core.size() != 3 || !parse_number(core[0], v.major) || !parse_number(core[1], v.minor) ||
      !parse_number(core[2], v.patch))
    return bad();
  return v;
}

int compare(const Version &a, const Version &b) {
  auto order = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
  if (int c = order(a.major, b.major))
    return c;
  if (int c = order(a.minor, b.minor))
    return c;
  if (int c = order(a.patch, b.patch))
    return c;
  // false orders before true, so the side with a pre-release is the smaller one.
  if (a.pre.empty() || b.pre.empty())
    return order(a.pre.empty(), b.pre.empty());
  for (size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto &x = a.pre[i], &y = b.pre[i];
    bool xn = all_digits(x), yn = all_digits(y);
    int c = xn && yn ? order(x.size(), y.size()) : 0; // no leading zeros: longer is larger
    // Digits sort before an identifier with letters; two of the same sort compare as text.
    if (!c)
      c = xn != yn ? (xn ? -1 : 1) : order(x.compare(y), 0);
    if (c)
      return c;
  }
  // When the shared identifiers are equal, the longer list is larger: "rc" sorts before "rc.1".
  return order(a.pre.size(), b.pre.size());
}

} // namespace tsl::updater
