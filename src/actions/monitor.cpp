// monitor_http: one HTTP request, answered as a MonitorResult when it ends; no thread waits for it.
#include "actions/actions.h"
#include "actions/internal.h"

#include "core/log.h"
#include "platform/http_client.h"
#include "platform/utf8_text.h"

#include <algorithm>

namespace tsl::actions {

namespace {

constexpr std::string_view methods[] = {"GET", "POST", "PUT", "DELETE", "PATCH", "HEAD"};

// Nearly every method arrives in plain ASCII, which needs no Unicode case tables; whatever else
// (a NUL too, where the Unicode mapping stops) goes through them.
std::string upper_method(const std::string &method) {
  if (std::any_of(method.begin(), method.end(), [](char c) { return c == 0 || (c & 0x80); }))
    return platform::utf8_upper(method);
  std::string out = method;
  for (char &c : out)
    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return out;
}

std::string answer_of(platform::HttpOutcome outcome) {
  if (outcome.body_error)
    log_line("Failed to read response body: " + *outcome.body_error);
  records::MonitorResult result;
  result.success = outcome.status && *outcome.status >= 200 && *outcome.status <= 299;
  result.statusCode = outcome.status;
  result.latencyMs = outcome.latency_ms;
  if (outcome.error)
    result.error = "HTTP request failed: " + *outcome.error;
  result.responseBody = std::move(outcome.body);
  return records::answer_text(result);
}

// `done` is called with the answer's text or the rejection: any callable, so that the caller's
// own state is wrapped once, not once more in a std::function of its own.
template <class Done>
Result<void> start_exchange(asio::io_context &io, MonitorRequest request,
                            const std::optional<std::string> &ca_file, Done done) {
  {
    constexpr std::string_view lead = "Monitoring HTTP: ";
    std::string line;
    line.reserve(lead.size() + request.method.size() + 1 + request.url.size());
    line.append(lead).append(request.method).append(1, ' ').append(request.url);
    log_line(line);
  }
  platform::HttpRequest http;
  http.start = std::chrono::steady_clock::now();
  http.method = upper_method(request.method);
  bool known = false;
  for (auto m : methods)
    known = known || m == http.method;
  if (!known)
    return fail("Unsupported HTTP method: " + request.method);
  http.url = std::move(request.url);
  if (request.headers)
    for (auto &[name, value] : *request.headers)
      http.headers.emplace_back(name, std::move(value));
  http.timeout_seconds = request.timeout_seconds.value_or(10);
  http.ca_file = ca_file;

  platform::http_exchange(io, std::move(http),
                          [done = std::move(done)](Result<platform::HttpOutcome> outcome) {
                            if (!outcome)
                              return done(fail("Failed to create HTTP client: " + outcome.error()));
                            done(answer_of(std::move(outcome).value()));
                          });
  return {};
}

} // namespace

Result<void> monitor_http(asio::io_context &io, MonitorRequest request,
                          const std::optional<std::string> &ca_file,
                          std::function<void(Result<std::string>)> done) {
  return start_exchange(io, std::move(request), ca_file, std::move(done));
}

namespace {

Result<void> start_monitor(commands::Context &c, std::shared_ptr<commands::Answer> answer) {
  MonitorRequest request;
  auto url = c.args.system_text("url");
  if (!url)
    return std::move(url).take_error();
  auto method = c.args.text("method");
  if (!method)
    return std::move(method).take_error();
  auto headers = c.args.optional_system_text_object("headers");
  if (!headers)
    return std::move(headers).take_error();
  auto timeout = c.args.optional_whole("timeoutSeconds");
  if (!timeout)
    return std::move(timeout).take_error();
  request.url = std::move(*url);
  request.method = std::move(*method);
  request.headers = std::move(*headers);
  request.timeout_seconds = *timeout;
  return start_exchange(c.pool.io(), std::move(request), std::nullopt,
                        [answer = std::move(answer)](Result<std::string> text) {
                          if (text)
                            answer->resolve(std::move(text).value());
                          else
                            answer->reject(text.error());
                        });
}

} // namespace

// Runs on the calling thread and answers when the exchange ends: no thread waits meanwhile.
// NOLINTNEXTLINE(performance-unnecessary-value-param): the command table fixes the signature
void monitor_http_command(commands::Context &c, std::shared_ptr<commands::Answer> answer) {
  if (auto started = start_monitor(c, answer); !started)
    answer->reject(started.error());
}

} // namespace tsl::actions
