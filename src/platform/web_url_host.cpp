// The URL Standard's host parser for special schemes: IPv6 in brackets, IPv4 when the name ends in
// a number, otherwise a domain. An all-ASCII domain is only lower-cased; one that holds other code
// points goes through ICU's UTS #46 mapping with the Standard's settings.
#include "platform/web_url.h"

#include <unicode/uidna.h>

#include <array>
#include <cstddef>

namespace tsl::platform::http {

namespace {

constexpr int eof = -1;

// Gives -1 for anything that is no hex digit, eof included, so callers can test a character
// without checking for the end first.
int hex_value(int c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool forbidden_domain(unsigned char b) {
  // The percent sign is forbidden because this runs on decoded text, where one that remains came
  // from a malformed or doubled escape.
  static constexpr std::string_view forbidden = " #/:<>?@[\\]^|%";
  return b <= 0x1F || b == 0x7F || forbidden.find(static_cast<char>(b)) != std::string_view::npos;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie within the text; an incomplete or malformed escape such as "%4" or
    // "%zz" is copied as it stands.
    int hi = s[i] == '%' && i + 2 < s.size() ? hex_value(static_cast<unsigned char>(s[i + 1])) : -1;
    int lo = hi >= 0 ? hex_value(static_cast<unsigned char>(s[i + 2])) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Numbers are kept up to a bound past any that can still be valid.
constexpr uint64_t too_large = uint64_t{1} << 40;

// Reads one part in C style: "0x10" is 16, "010" is 8 and "08" fails, since 8 is no octal digit. A
// bare "0x" has no digits left and counts as 0.
std::optional<uint64_t> ipv4_number(std::string_view s) {
  if (s.empty())
    return std::nullopt;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char ch : s) {
    int d = hex_value(static_cast<unsigned char>(ch));
    if (d < 0 || d >= radix)
      return std::nullopt;
    // Capping at every digit keeps long numbers from wrapping round to a small valid value; even
    // the cap times 16 fits in 64 bits.
    value = std::min(value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d), too_large);
  }
  return value;
}

// There is at least one part, possibly empty, so callers may use back(); "a." gives "a" and "".
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    auto dot = s.find('.', from);
    parts.push_back(s.substr(from, dot == std::string_view::npos ? dot : dot - from));
    if (dot == std::string_view::npos)
      return parts;
    from = dot + 1;
  }
}

bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1)
      return false;
    parts.pop_back();
  }
  auto last = parts.back();
  // Decimal digits count even when they are no valid number: "a.08" is thereby sent to the IPv4
  // parser and fails instead of passing as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
    return true;
  return ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty() && parts.size() > 1)
    parts.pop_back();
  if (parts.size() > 4)
    return std::nullopt;
  std::vector<uint64_t> numbers;
  for (auto part : parts) {
    auto number = ipv4_number(part);
    if (!number)
      return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255)
      return std::nullopt;
  // With two numbers the last may take three bytes, so its limit is 1 << 24; with four it is 256.
  if (numbers.back() >= uint64_t{1} << (8 * (5 - numbers.size())))
    return std::nullopt;
  uint64_t address = numbers.back();
  // Earlier numbers go to the top bytes in order: the first is shifted by 24, the second by 16.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 255);
    if (shift)
      out += '.';
  }
  return out;
}

// Takes the text between the brackets. The piece index counts the 16-bit pieces filled so far, and
// compress remembers the index just after a "::", or -1 when there was none.
std::optional<std::string> parse_ipv6(std::string_view s) {
  std::array<uint16_t, 8> address{};
  int piece = 0, compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : eof; };
  if (at(p) == ':') {
    if (at(p + 1) != ':')
      return std::nullopt;
    p += 2;
    // The piece skipped here stays zero, so a "::" stands for at least one zero piece.
    compress = ++piece;
  }
  while (at(p) != eof) {
    if (piece == 8)
      return std::nullopt;
    if (at(p) == ':') {
      // The colon that ends a piece is consumed with it, so one met here completes a "::", and
      // only one of those is allowed.
      if (compress >= 0)
        return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && hex_value(at(p)) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0)
        return std::nullopt;
      // The digits just read as hex are really the first decimal number of a dotted tail, so the
      // position goes back to read them again.
      p -= length;
      // The dotted tail fills two pieces, so at most six may come before it.
      if (piece > 6)
        return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != eof) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (at(p) < '0' || at(p) > '9')
          return std::nullopt;
        while (at(p) >= '0' && at(p) <= '9') {
          int number = at(p) - '0';
          if (ipv4_piece < 0)
            ipv4_piece = number;
          else if (ipv4_piece == 0)
            return std::nullopt;
          else
            ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255)
            return std::nullopt;
          ++p;
        }
        // Two numbers share a piece: 192 and then 168 give 0xC0A8.
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4)
          ++piece;
      }
      if (numbers_seen != 4)
        return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon may not end the address: "1:" fails, while "1::" goes round the loop once
      // more.
      if (at(p) == eof)
        return std::nullopt;
    } else if (at(p) != eof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<uint16_t>(value);
  }
  if (compress >= 0) {
    // The pieces after the "::" move to the end, last one first, and zeros take their place: in
    // "1::2" the 2 goes from index 2 to index 7.
    int swaps = piece - compress;
    for (piece = 7; piece != 0 && swaps > 0; --piece, --swaps)
      std::swap(address[piece], address[compress + swaps - 1]);
  } else if (piece != 8) {
    return std::nullopt;
  }

  // The first longest run of two or more zero pieces is written as "::".
  int best = -1, best_length = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && address[j] == 0)
      ++j;
    // The strict comparison keeps the first of equally long runs, and starting from 1 leaves a
    // lone zero piece written as "0".
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      // After an earlier piece its separator is already written, so one more colon completes the
      // "::".
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      int digit = (address[i] >> shift) & 15;
      // Leading zeros are dropped, but the last digit is written regardless, so a zero piece gives
      // "0".
      if (digit || started || shift == 0) {
        out += hex[digit];
        started = true;
      }
    }
    if (i != 7)
      out += ':';
  }
  return out + "]";
}

// UTS #46 ToASCII with CheckHyphens, VerifyDnsLength and UseSTD3ASCIIRules off, CheckBidi and
// CheckJoiners on, nontransitional.
std::optional<std::string> uts46_to_ascii(const std::string &domain) {
  // Opened on the first call and kept for later ones. If opening fails the pointer stays null, and
  // each domain with non-ASCII characters is then refused.
  static const UIDNA *idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA *made = uidna_openUTS46(
        UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  if (!idna)
    return std::nullopt;
  // ICU reports these errors regardless of the options, so the checks that are to be off are
  // masked out of the result.
  constexpr uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                               UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                               UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  std::string out(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU returns the length it needs, so the second attempt has room enough.
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~ignored) != 0)
      return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

std::optional<std::string> domain_to_ascii(const std::string &domain) {
  bool ascii = true;
  for (char c : domain)
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  std::optional<std::string> result;
  if (ascii) {
    result = domain;
    for (char &c : *result)
      c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  } else {
    result = uts46_to_ascii(domain);
  }
  if (!result || result->empty())
    return std::nullopt;
  // Checked after the mapping, because mapping can itself produce forbidden characters from other
  // code points.
  for (char c : *result)
    if (forbidden_domain(static_cast<unsigned char>(c)))
      return std::nullopt;
  return result;
}

} // namespace

std::optional<std::pair<std::string, HostKind>> parse_host(std::string_view input) {
  if (!input.empty() && input.front() == '[') {
    // An opening bracket commits to IPv6: without the closing one the host fails and is not tried
    // as a domain.
    if (input.size() < 2 || input.back() != ']')
      return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address)
      return std::nullopt;
    return std::pair{std::move(*address), HostKind::ipv6};
  }
  // Escapes are decoded before anything is judged, so "EX%41MPLE.com" becomes "example.com" and an
  // escaped slash is still refused.
  auto ascii = domain_to_ascii(percent_decode(input));
  if (!ascii)
    return std::nullopt;
  if (ends_in_a_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address)
      return std::nullopt;
    return std::pair{std::move(*address), HostKind::ipv4};
  }
  return std::pair{std::move(*ascii), HostKind::domain};
}

} // namespace tsl::platform::http
