#include "platform/http_url.h"

#include <curl/curl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <string_view>

namespace tsl::platform::http {

namespace {

std::string part_of(CURLU *h, CURLUPart part, unsigned flags = 0) {
  char *out = nullptr;
  if (curl_url_get(h, part, &out, flags) != CURLUE_OK)
    return {};
  std::string s = out;
  curl_free(out);
  return s;
}

std::string base64(std::string_view bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size())
      n |= static_cast<unsigned char>(bytes[i + 2]);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

} // namespace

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

bool valid_field_value(const std::string &value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return (b < 32 && b != '\t') || b == 127;
  });
}

std::string trim_url(std::string url) {
  std::size_t a = 0, b = url.size();
  while (a < b && static_cast<unsigned char>(url[a]) <= 0x20)
    ++a;
  while (b > a && static_cast<unsigned char>(url[b - 1]) <= 0x20)
    --b;
  url.erase(b);
  url.erase(0, a);
  return url;
}

std::string Url::text() const { return part_of(handle.get(), CURLUPART_URL); }
std::string Url::host() const { return lower(part_of(handle.get(), CURLUPART_HOST)); }
std::string Url::port() const { return part_of(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT); }

bool Url::host_is_address() const {
  std::string host = part_of(handle.get(), CURLUPART_HOST);
  unsigned char bytes[sizeof(in6_addr)];
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), bytes) == 1;
  return inet_pton(AF_INET, host.c_str(), bytes) == 1;
}

Result<Url> parse_url(const std::string &text, const Url *base) {
  // A monitor asks for the same address time after time: a copy of the last address parsed on
  // this thread costs a small part of a parse. Only copies leave it, so nothing changes it.
  struct Parsed {
    std::string text;
    UrlHandle handle;
    std::string scheme;
  };
  thread_local Parsed last;
  if (!base && last.handle && last.text == text)
    if (Url copy{UrlHandle(curl_url_dup(last.handle.get())), last.scheme}; copy.handle)
      return copy;

  Url url{UrlHandle(base ? curl_url_dup(base->handle.get()) : curl_url()), {}};
  if (!url.handle)
    return fail("out of memory");
  if (auto rc =
          curl_url_set(url.handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK)
    return fail(std::string("builder error: ") + curl_url_strerror(rc));
  url.scheme = lower(part_of(url.handle.get(), CURLUPART_SCHEME));
  if (url.scheme != "http" && url.scheme != "https")
    return fail("URL scheme is not allowed: " + url.scheme);
  if (!base) {
    last.handle.reset(curl_url_dup(url.handle.get()));
    last.text = text;
    last.scheme = url.scheme;
  }
  return url;
}

// An empty reference would become the root in curl's hands.
Result<Url> resolve_location(const std::string &location, const Url &current) {
  std::string reference = trim_url(location);
  if (!reference.empty())
    return parse_url(reference, &current);
  Url same{UrlHandle(curl_url_dup(current.handle.get())), current.scheme};
  if (!same.handle)
    return fail("out of memory");
  curl_url_set(same.handle.get(), CURLUPART_FRAGMENT, nullptr, 0);
  return same;
}

std::optional<std::string> take_user_information(Url &url) {
  CURLU *h = url.handle.get();
  char *user = nullptr, *password = nullptr;
  bool has_user = curl_url_get(h, CURLUPART_USER, &user, CURLU_URLDECODE) == CURLUE_OK;
  bool has_password = curl_url_get(h, CURLUPART_PASSWORD, &password, CURLU_URLDECODE) == CURLUE_OK;
  std::string credentials =
      std::string(has_user ? user : "") + ":" + (has_password ? password : "");
  curl_free(user);
  curl_free(password);
  if (credentials == ":" && !has_password)
    return std::nullopt;
  curl_url_set(h, CURLUPART_USER, nullptr, 0);
  curl_url_set(h, CURLUPART_PASSWORD, nullptr, 0);
  return "Basic " + base64(credentials);
}

std::string referer_of(const Url &url) {
  UrlHandle copy(curl_url_dup(url.handle.get()));
  if (!copy)
    return {};
  curl_url_set(copy.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(copy.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(copy.get(), CURLUPART_FRAGMENT, nullptr, 0);
  return part_of(copy.get(), CURLUPART_URL);
}

} // namespace tsl::platform::http
