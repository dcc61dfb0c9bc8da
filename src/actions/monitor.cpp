// monitor_http: one HTTP request, answered as a MonitorResult.
#include "actions/actions.h"
#include "actions/internal.h"

#include "platform/http_client.h"
#include "platform/utf8_text.h"
#include "json/writer.h"

#include <iostream>

namespace tsl::actions {

namespace {

constexpr std::string_view methods[] = {"GET", "POST", "PUT", "DELETE", "PATCH", "HEAD"};

} // namespace

Result<std::string> monitor_http(const MonitorRequest &request,
                                 const std::optional<std::string> &ca_file) {
  std::cout << "Monitoring HTTP: " << request.method << " " << request.url << std::endl;
  platform::HttpRequest http;
  http.start = std::chrono::steady_clock::now();
  http.method = platform::utf8_upper(request.method);
  bool known = false;
  for (auto m : methods)
    known = known || m == http.method;
  if (!known)
    return fail("Unsupported HTTP method: " + request.method);
  http.url = request.url;
  if (request.headers)
    for (const auto &[name, value] : *request.headers)
      http.headers.emplace_back(name, value);
  http.timeout_seconds = request.timeout_seconds.value_or(10);
  http.ca_file = ca_file;

  auto outcome = platform::http_exchange(http);
  if (!outcome)
    return fail("Failed to create HTTP client: " + outcome.error());
  if (outcome->body_error)
    std::cout << "Failed to read response body: " << *outcome->body_error << std::endl;

  json::Writer w(json::Writer::Style::Compact);
  w.begin_object();
  w.key("success");
  w.boolean(outcome->status && *outcome->status >= 200 && *outcome->status <= 299);
  w.key("statusCode");
  if (outcome->status)
    w.uint(*outcome->status);
  else
    w.null();
  w.key("latencyMs");
  w.uint(outcome->latency_ms);
  w.key("error");
  if (outcome->error)
    w.string("HTTP request failed: " + *outcome->error);
  else
    w.null();
  w.key("responseBody");
  if (outcome->body)
    w.string(*outcome->body);
  else
    w.null();
  w.end_object();
  return w.take();
}

Result<std::string> monitor_http_command(commands::Context &c) {
  MonitorRequest request;
  auto url = c.args.text("url");
  if (!url)
    return std::move(url).take_error();
  auto method = c.args.text("method");
  if (!method)
    return std::move(method).take_error();
  auto headers = c.args.optional_text_object("headers");
  if (!headers)
    return std::move(headers).take_error();
  auto timeout = c.args.optional_whole("timeoutSeconds");
  if (!timeout)
    return std::move(timeout).take_error();
  request.url = std::move(*url);
  request.method = std::move(*method);
  request.headers = std::move(*headers);
  request.timeout_seconds = *timeout;
  return monitor_http(request, std::nullopt);
}

} // namespace tsl::actions
