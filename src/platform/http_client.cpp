#include "platform/http_client.h"

#include "platform/text_decoding.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace tsl::platform {

namespace {

using Clock = std::chrono::steady_clock;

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

// The WHATWG URL parser ignores C0 controls and spaces at either end.
std::string trim_url(const std::string &url) {
  std::size_t a = 0, b = url.size();
  while (a < b && static_cast<unsigned char>(url[a]) <= 0x20)
    ++a;
  while (b > a && static_cast<unsigned char>(url[b - 1]) <= 0x20)
    --b;
  return url.substr(a, b - a);
}

struct Url {
  std::string text, scheme, host, port;
};

struct CurlUrl {
  CURLU *h = curl_url();
  ~CurlUrl() { curl_url_cleanup(h); }
  std::string get(CURLUPart part, unsigned flags = 0) const {
    char *out = nullptr;
    if (curl_url_get(h, part, &out, flags) != CURLUE_OK)
      return {};
    std::string s = out;
    curl_free(out);
    return s;
  }
};

// Parses an absolute URL, or resolves a reference against the current one.
Result<Url> parse_url(const std::string &text, const std::string *base) {
  CurlUrl u;
  if (!u.h)
    return fail("out of memory");
  if (base)
    curl_url_set(u.h, CURLUPART_URL, base->c_str(), 0);
  if (auto rc = curl_url_set(u.h, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK)
    return fail(std::string("builder error: ") + curl_url_strerror(rc));
  Url url{u.get(CURLUPART_URL), lower(u.get(CURLUPART_SCHEME)), lower(u.get(CURLUPART_HOST)),
          u.get(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  if (url.scheme != "http" && url.scheme != "https")
    return fail("URL scheme is not allowed: " + url.scheme);
  return url;
}

// A reference resolved against the current address. An empty one names that address itself,
// which curl would turn into its root.
Result<Url> resolve_location(const std::string &location, const std::string &current) {
  std::string reference = trim_url(location);
  if (!reference.empty())
    return parse_url(reference, &current);
  CurlUrl u;
  curl_url_set(u.h, CURLUPART_URL, current.c_str(), 0);
  curl_url_set(u.h, CURLUPART_FRAGMENT, nullptr, 0);
  return parse_url(u.get(CURLUPART_URL), nullptr);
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

// User information leaves the address and becomes a Basic Authorization field, which then
// follows the redirect rules of any Authorization field the caller gave.
std::optional<std::string> take_user_information(Url &url) {
  CurlUrl u;
  curl_url_set(u.h, CURLUPART_URL, url.text.c_str(), 0);
  char *user = nullptr, *password = nullptr;
  bool has_user = curl_url_get(u.h, CURLUPART_USER, &user, CURLU_URLDECODE) == CURLUE_OK;
  bool has_password =
      curl_url_get(u.h, CURLUPART_PASSWORD, &password, CURLU_URLDECODE) == CURLUE_OK;
  std::string credentials =
      std::string(has_user ? user : "") + ":" + (has_password ? password : "");
  curl_free(user);
  curl_free(password);
  if (credentials == ":" && !has_password)
    return std::nullopt;
  curl_url_set(u.h, CURLUPART_USER, nullptr, 0);
  curl_url_set(u.h, CURLUPART_PASSWORD, nullptr, 0);
  url.text = u.get(CURLUPART_URL);
  return "Basic " + base64(credentials);
}

// The previous address as a Referer: no user information, no fragment.
std::string referer_of(const std::string &text) {
  CurlUrl u;
  curl_url_set(u.h, CURLUPART_URL, text.c_str(), 0);
  curl_url_set(u.h, CURLUPART_USER, nullptr, 0);
  curl_url_set(u.h, CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(u.h, CURLUPART_FRAGMENT, nullptr, 0);
  return u.get(CURLUPART_URL);
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What one hop saw of its response head.
struct Hop {
  Clock::time_point start;
  long status = 0;
  bool head_done = false;
  bool stop_at_head = false; // a redirect we follow: its body is not wanted
  Clock::time_point head_time;
  std::optional<std::string> location;
  std::optional<std::string> content_type;
  std::string body;
};

size_t on_header(char *data, size_t size, size_t count, void *user) {
  auto &hop = *static_cast<Hop *>(user);
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    // A new head (after a 1xx, or the only one).
    auto sp = line.find(' ');
    hop.status =
        sp == std::string_view::npos ? 0 : std::atol(std::string(line.substr(sp + 1, 3)).c_str());
    hop.location.reset();
    hop.content_type.reset();
  } else if (line == "\r\n" || line == "\n") {
    if (hop.status >= 200) {
      hop.head_done = true;
      hop.head_time = Clock::now();
      if (is_redirect(hop.status) && hop.location) {
        hop.stop_at_head = true;
        return 0; // ends the transfer: the redirect's body is not read
      }
    }
  } else {
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string name = lower(std::string(line.substr(0, colon)));
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
      while (!value.empty() && (value.back() == '\r' || value.back() == '\n' ||
                                value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
      if (name == "location")
        hop.location = std::string(value);
      if (name == "content-type")
        hop.content_type = std::string(value);
    }
  }
  return size * count;
}

size_t on_body(char *data, size_t size, size_t count, void *user) {
  static_cast<Hop *>(user)->body.append(data, size * count);
  return size * count;
}

// Each thread keeps one handle and resets it before every hop: building a handle allocates its
// buffers, a large part of a short exchange. Nothing of one exchange carries into the next: the
// connection is closed after the transfer, and neither names nor TLS sessions are cached.
CURL *thread_handle() {
  struct Handle {
    CURL *h = nullptr;
    ~Handle() {
      if (h)
        curl_easy_cleanup(h);
    }
  };
  thread_local Handle handle;
  if (!handle.h)
    handle.h = curl_easy_init(); // also after a failure the time before
  else
    curl_easy_reset(handle.h);
  return handle.h;
}

struct HeaderList {
  curl_slist *list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

uint64_t ms_since(Clock::time_point start, Clock::time_point now) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

constexpr const char *dropped_across_hosts[] = {"authorization", "cookie", "cookie2",
                                                "proxy-authorization", "www-authenticate"};

} // namespace

Result<HttpOutcome> http_exchange(const HttpRequest &request) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised)
    return fail("the HTTP library could not be initialised");

  HttpOutcome outcome;
  auto failed = [&](std::string why) {
    outcome.latency_ms = ms_since(request.start, Clock::now());
    outcome.error = std::move(why);
    return outcome;
  };

  // The one total time-out; absurdly long ones are capped rather than overflowing the clock.
  constexpr uint64_t cap_seconds = 946080000;
  auto deadline =
      request.start + std::chrono::seconds(std::min(request.timeout_seconds, cap_seconds));

  for (const auto &[name, value] : request.headers) {
    if (!valid_field_name(name))
      return failed("builder error: invalid HTTP header name");
    if (!valid_field_value(value))
      return failed("builder error: invalid HTTP header value");
  }
  auto url = parse_url(trim_url(request.url), nullptr);
  if (!url)
    return failed(url.error());

  std::string method = request.method;
  auto headers = request.headers;
  if (auto authorization = take_user_information(*url))
    headers.insert(headers.begin(), {"Authorization", std::move(*authorization)});
  std::optional<std::string> referer;
  for (int redirects = 0;; ++redirects) {
    CURL *h = thread_handle();
    if (!h)
      return fail("the HTTP client could not be created");
    HeaderList header_list;
    auto now = Clock::now();
    if (now >= deadline)
      return failed("operation timed out");
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();

    bool has_accept = false;
    for (const auto &[name, value] : headers) {
      has_accept = has_accept || lower(name) == "accept";
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      header_list.list = curl_slist_append(header_list.list, line.c_str());
    }
    if (!has_accept)
      header_list.list = curl_slist_append(header_list.list, "Accept: */*");

    Hop hop;
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url->text.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(
        h, CURLOPT_TIMEOUT_MS,
        static_cast<long>(std::max<int64_t>(1, std::min<int64_t>(remaining, LONG_MAX))));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.list);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    if (request.ca_file)
      curl_easy_setopt(h, CURLOPT_CAINFO, request.ca_file->c_str());
    if (referer)
      curl_easy_setopt(h, CURLOPT_REFERER, referer->c_str());
    if (method == "GET")
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    else if (method == "HEAD")
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    else
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());

    CURLcode rc = curl_easy_perform(h);
    std::string why = error_buffer[0] ? std::string(error_buffer) : curl_easy_strerror(rc);

    if (!hop.head_done)
      return failed(rc == CURLE_OK ? "no response" : why);

    if (hop.stop_at_head) {
      auto target = resolve_location(*hop.location, url->text);
      if (!target) {
        // A Location that is no URL at all leaves this answer as the final one; a URL of
        // another scheme fails the request.
        if (target.error().rfind("builder error", 0) != 0)
          return failed(target.error());
      } else {
        if (redirects == 9)
          return failed("too many redirects");
        if (hop.status <= 303 && method != "GET" && method != "HEAD")
          method = "GET";
        if (target->host != url->host || target->port != url->port) {
          std::erase_if(headers, [](const auto &field) {
            auto n = lower(field.first);
            return std::any_of(std::begin(dropped_across_hosts), std::end(dropped_across_hosts),
                               [&](const char *d) { return n == d; });
          });
        }
        if (url->scheme == "https" && target->scheme == "http")
          referer.reset();
        else
          referer = referer_of(url->text);
        url = std::move(target);
        continue;
      }
    }

    outcome.status = static_cast<uint16_t>(hop.status);
    outcome.latency_ms = ms_since(request.start, hop.head_time);
    if (rc == CURLE_OK || hop.stop_at_head) {
      std::optional<std::string> label;
      if (hop.content_type)
        label = charset_parameter(*hop.content_type);
      outcome.body =
          decode_body(hop.body, label ? std::optional<std::string_view>(*label) : std::nullopt);
    } else {
      outcome.body_error = why;
    }
    return outcome;
  }
}

} // namespace tsl::platform
