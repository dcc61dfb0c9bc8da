#include "platform/http_client.h"

#include "platform/curl_multi.h"
#include "platform/http_url.h"
#include "platform/text_decoding.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <strings.h>
#include <unistd.h> // environ
#include <utility>

namespace tsl::platform {

namespace {

using Clock = std::chrono::steady_clock;
using http::lower;

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

uint64_t ms_since(Clock::time_point start, Clock::time_point now) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

// Any variable curl takes a proxy from (it reads them in either case for some schemes).
bool proxy_in_environment() {
  for (char **entry = environ; *entry; ++entry) {
    char first = static_cast<char>((*entry)[0] | 0x20);
    if (first != 'h' && first != 'a')
      continue;
    for (std::string_view name : {"http_proxy=", "https_proxy=", "all_proxy="})
      if (strncasecmp(*entry, name.data(), name.size()) == 0 && (*entry)[name.size()] != 0)
        return true;
  }
  return false;
}

constexpr const char *dropped_across_hosts[] = {"authorization", "cookie", "cookie2",
                                                "proxy-authorization", "www-authenticate"};

// One exchange: a transfer per hop on the same easy handle, the redirects between them.
class Exchange : public CurlMulti::Start, public std::enable_shared_from_this<Exchange> {
public:
  Exchange(CurlMulti &multi, HttpRequest request, HttpHandlers handlers)
      : m_multi(multi), m_request(std::move(request)), m_handlers(std::move(handlers)),
        m_deadline(deadline_of(m_request)) {}
  ~Exchange() override {
    curl_slist_free_all(m_fields);
    if (m_easy)
      curl_easy_cleanup(m_easy);
  }

  Clock::time_point deadline() const override { return m_deadline; }
  void start() override;

private:
  // The one total time-out; absurdly long ones are capped rather than overflowing the clock.
  static Clock::time_point deadline_of(const HttpRequest &request) {
    constexpr uint64_t cap_seconds = 946080000;
    return request.start + std::chrono::seconds(std::min(request.timeout_seconds, cap_seconds));
  }
  void hop();
  void hop_ended(CURLcode rc);
  void end(const HttpEnd &how) {
    m_handlers.end(how);
    // Once answered, which need not wait for it; never in the multi handle here, so the next
    // exchange may take it. A CA file of its own is the one option that cannot be set back to
    // curl's default but by a reset.
    if (m_easy)
      m_multi.give_back(std::exchange(m_easy, nullptr), m_request.ca_file.has_value());
  }
  static void prepare(CURL *h);
  static size_t on_header(char *data, size_t size, size_t count, void *self);
  static size_t on_body(char *data, size_t size, size_t count, void *self);
  void header_line(std::string_view line);

  CurlMulti &m_multi;
  HttpRequest m_request;
  HttpHandlers m_handlers;
  Clock::time_point m_deadline;
  http::WebUrl m_url;
  std::string m_method;
  HttpFields m_headers;
  std::optional<std::string> m_referer;
  int m_redirects = 0;
  uint64_t m_body_bytes = 0;
  bool m_too_large = false;
  CURL *m_easy = nullptr;
  curl_slist *m_fields = nullptr;
  char m_error[CURL_ERROR_SIZE] = {};

  // What the current hop saw of its response.
  long m_status = 0;
  HttpFields m_seen;
  std::optional<std::string> m_location;
  bool m_head_done = false;
  bool m_final = false;                   // its head was handed on: this is the answer
  std::optional<http::UrlParse> m_target; // a redirect to follow, or why not
};

void Exchange::start() {
  for (const auto &[name, value] : m_request.headers) {
    if (!http::valid_field_name(name))
      return end({"builder error: invalid HTTP header name"});
    if (!http::valid_field_value(value))
      return end({"builder error: invalid HTTP header value"});
  }
  auto url = http::parse_url(m_request.url);
  if (auto *fault = std::get_if<http::UrlFault>(&url))
    return end({http::describe(*fault)});
  m_url = std::move(std::get<http::WebUrl>(url));
  // Neither is read from the request again.
  m_method = std::move(m_request.method);
  m_headers = std::move(m_request.headers);
  if (auto authorization = http::take_user_information(m_url))
    m_headers.insert(m_headers.begin(), {"Authorization", std::move(*authorization)});
  hop();
}

void Exchange::hop() {
  auto now = Clock::now();
  if (now >= m_deadline)
    return end({"operation timed out"});
  if (m_request.https_only && m_url.scheme != "https")
    return end({"refused: " + http::sent_form(m_url) + " is not an https address"});
  if (!m_easy && !(m_easy = m_multi.take_easy()))
    return end({"the HTTP client could not be created", true});
  // The multi handle answers at the deadline. curl's own time-out, a second later, only ends a
  // transfer that the event loop was too busy to take out by then; rounded up, it never ends one
  // before its deadline.
  auto remaining = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - now).count() + 1000;

  curl_slist_free_all(m_fields);
  m_fields = nullptr;
  // Without fields of the caller's, curl's own "Accept: */*" goes where ours would.
  bool has_accept = m_headers.empty();
  for (const auto &[name, value] : m_headers) {
    has_accept = has_accept || lower(name) == "accept";
    std::string line = name;
    line.append(value.empty() ? ";" : ": ").append(value);
    m_fields = curl_slist_append(m_fields, line.c_str());
  }
  if (!has_accept)
    m_fields = curl_slist_append(m_fields, "Accept: */*");

  m_status = 0;
  m_seen.clear();
  m_location.reset();
  m_head_done = false;
  m_target.reset();
  m_error[0] = 0;

  CURL *h = m_easy;
  prepare(h);
  // The serialised address, which curl takes as it is (see prepare); one it still refuses ends
  // the exchange as a failure.
  curl_easy_setopt(h, CURLOPT_URL, http::sent_form(m_url).c_str());
  // Every name is looked up anew. An address needs no look-up, so keeping what curl made of it
  // changes nothing on the network, unless a proxy's name is what curl looks up then.
  bool proxied = proxy_in_environment();
  curl_easy_setopt(h, CURLOPT_DNS_CACHE_TIMEOUT,
                   m_url.host_kind != http::HostKind::domain && !proxied ? 60L : 0L);
  // With no proxy variable at all, curl is told so rather than reading the environment again
  // for each of them; otherwise it reads them, and no_proxy with them, as ever.
  curl_easy_setopt(h, CURLOPT_PROXY, proxied ? nullptr : "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, proxied ? nullptr : "");
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::max<int64_t>(1, std::min<int64_t>(remaining, LONG_MAX))));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_fields);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_error);
  if (m_request.ca_file)
    curl_easy_setopt(h, CURLOPT_CAINFO, m_request.ca_file->c_str());
  curl_easy_setopt(h, CURLOPT_REFERER, m_referer ? m_referer->c_str() : nullptr);
  // Each as the handle's last exchange or hop may have left it.
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  if (m_method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    if (m_method != "GET")
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m_method.c_str());
  }

  if (!m_multi.add(
          h, m_deadline, [this](CURLcode rc) { hop_ended(rc); }, shared_from_this()))
    end({"the HTTP client could not be created", true});
}

// What every exchange sets alike, once in a handle's life: a handle comes back from earlier
// exchanges with these still in place, and a reset takes the mark away with them.
void Exchange::prepare(CURL *h) {
  static char prepared_mark;
  char *mark = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_PRIVATE, &mark) == CURLE_OK && mark == &prepared_mark)
    return;
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // The path is already the URL Standard's: no dot segments merged again.
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  // A connection of its own, closed after the hop; neither names nor TLS sessions are kept.
  curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  // A proxy's answer to CONNECT is no head of ours.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_PRIVATE, &prepared_mark);
}

size_t Exchange::on_header(char *data, size_t size, size_t count, void *self) {
  auto &exchange = *static_cast<Exchange *>(self);
  if (!exchange.m_easy)
    return 0; // answered at its deadline
  // Trailers after the answer's body are not looked at.
  if (exchange.m_final)
    return size * count;
  std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") {
    if (exchange.m_status < 200)
      return size * count; // the end of a 1xx head
    exchange.m_head_done = true;
    auto arrived = Clock::now();
    if (is_redirect(exchange.m_status) && exchange.m_location) {
      auto target = http::resolve_location(*exchange.m_location, exchange.m_url);
      // A Location that is no URL at all leaves this answer as the final one.
      auto *fault = std::get_if<http::UrlFault>(&target);
      if (!fault || fault->kind != http::UrlFault::unparsable) {
        exchange.m_target = std::move(target);
        return 0; // ends the transfer: the redirect's body is not read
      }
    }
    exchange.m_final = true;
    exchange.m_handlers.head(
        {static_cast<uint16_t>(exchange.m_status), std::move(exchange.m_seen), arrived});
    return size * count;
  }
  exchange.header_line(line);
  return size * count;
}

void Exchange::header_line(std::string_view line) {
  if (line.substr(0, 5) == "HTTP/") {
    // A new head (after a 1xx, or the only one).
    auto sp = line.find(' ');
    m_status =
        sp == std::string_view::npos ? 0 : std::atol(std::string(line.substr(sp + 1, 3)).c_str());
    m_seen.clear();
    m_seen.reserve(16); // a head's usual count: the list then grows once at most
    m_location.reset();
    return;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos)
    return;
  std::string name = lower(std::string(line.substr(0, colon)));
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
    value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                            value.back() == '\t'))
    value.remove_suffix(1);
  if (name == "location")
    m_location = std::string(value);
  m_seen.emplace_back(std::move(name), std::string(value));
}

size_t Exchange::on_body(char *data, size_t size, size_t count, void *self) {
  auto &exchange = *static_cast<Exchange *>(self);
  // Answered at its deadline, the transfer is only waiting to leave the multi handle.
  if (!exchange.m_easy)
    return 0;
  if (!exchange.m_final)
    return size * count;
  exchange.m_body_bytes += size * count;
  if (exchange.m_request.max_body_bytes &&
      exchange.m_body_bytes > *exchange.m_request.max_body_bytes) {
    exchange.m_too_large = true;
    return 0; // ends the transfer
  }
  exchange.m_handlers.body(std::string_view(data, size * count));
  return size * count;
}

void Exchange::hop_ended(CURLcode rc) {
  std::string why = m_error[0] ? std::string(m_error)
                    : rc == CURLE_OPERATION_TIMEDOUT
                        ? "Operation timed out after " +
                              std::to_string(ms_since(m_request.start, Clock::now())) +
                              " milliseconds"
                        : curl_easy_strerror(rc);
  if (!m_head_done)
    return end({rc == CURLE_OK ? "no response" : why});
  if (m_too_large)
    return end(
        {"the response is larger than " + std::to_string(*m_request.max_body_bytes) + " bytes"});
  if (m_final)
    return end(rc == CURLE_OK ? HttpEnd{} : HttpEnd{why});

  if (auto *fault = std::get_if<http::UrlFault>(&*m_target))
    return end({http::describe(*fault)}); // a URL of another scheme
  auto target = std::move(std::get<http::WebUrl>(*m_target));
  if (m_redirects == 9)
    return end({"too many redirects"});
  ++m_redirects;
  if (m_status <= 303 && m_method != "GET" && m_method != "HEAD")
    m_method = "GET";
  if (target.host != m_url.host || target.effective_port() != m_url.effective_port()) {
    std::erase_if(m_headers, [](const auto &field) {
      auto n = lower(field.first);
      return std::any_of(std::begin(dropped_across_hosts), std::end(dropped_across_hosts),
                         [&](const char *d) { return n == d; });
    });
  }
  // User information in a Location is sent as the start address's is.
  if (auto authorization = http::take_user_information(target)) {
    std::erase_if(m_headers,
                  [](const auto &field) { return lower(field.first) == "authorization"; });
    m_headers.insert(m_headers.begin(), {"Authorization", std::move(*authorization)});
  }
  if (m_url.scheme == "https" && target.scheme == "http")
    m_referer.reset();
  else
    m_referer = http::sent_form(m_url);
  m_url = std::move(target);
  hop();
}

} // namespace

void http_start(asio::io_context &io, HttpRequest request, HttpHandlers handlers) {
  auto &multi = CurlMulti::of(io);
  multi.hand_over(std::make_shared<Exchange>(multi, std::move(request), std::move(handlers)));
}

void http_exchange(asio::io_context &io, HttpRequest request,
                   std::function<void(Result<HttpOutcome>)> done) {
  struct Gathered {
    Clock::time_point start;
    bool head = false;
    std::optional<std::string> content_type;
    std::string body;
    HttpOutcome outcome;
    std::function<void(Result<HttpOutcome>)> done;
  };
  auto gathered = std::make_shared<Gathered>();
  Gathered *g = gathered.get();
  g->start = request.start;
  g->done = std::move(done);
  HttpHandlers handlers;
  handlers.state = std::move(gathered);
  handlers.head = [g](const HttpHead &head) {
    g->head = true;
    g->outcome.status = head.status;
    g->outcome.latency_ms = ms_since(g->start, head.arrived);
    for (const auto &[name, value] : head.fields)
      if (name == "content-type")
        g->content_type = value;
  };
  handlers.body = [g](std::string_view bytes) { g->body.append(bytes); };
  handlers.end = [g](const HttpEnd &how) {
    auto &outcome = g->outcome;
    auto done = std::move(g->done);
    if (how.unbuilt)
      return done(fail(how.error.value_or("")));
    if (!g->head) {
      outcome.latency_ms = ms_since(g->start, Clock::now());
      outcome.error = how.error.value_or("no response");
    } else if (how.error) {
      outcome.body_error = how.error;
    } else {
      std::optional<std::string> label;
      if (g->content_type)
        label = charset_parameter(*g->content_type);
      outcome.body =
          decode_body(g->body, label ? std::optional<std::string_view>(*label) : std::nullopt);
    }
    done(std::move(outcome));
  };
  http_start(io, std::move(request), std::move(handlers));
}

} // namespace tsl::platform
