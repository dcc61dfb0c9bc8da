// One HTTP exchange on libcurl, with the redirects followed by our own code (at most 9; 301, 302
// and 303 turn into GET unless GET or HEAD; 307 and 308 keep the method; only http and https;
// credentials and cookies dropped when host or port change). Accept "*/*" unless the caller sets
// Accept, no User-Agent, no compression, one total time-out, the proxy variables of the system,
// TLS verified against the system store or a CA file of the caller's.
#pragma once

#include "core/result.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tsl::platform {

struct HttpRequest {
  std::string method; // GET, POST, PUT, DELETE, PATCH or HEAD
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  uint64_t timeout_seconds = 10;
  std::optional<std::string> ca_file;
  // Latency counts from here.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

struct HttpOutcome {
  std::optional<uint16_t> status;        // the final response's, when one arrived
  uint64_t latency_ms = 0;               // to the final head, or to the failure
  std::optional<std::string> error;      // no response: the client's description
  std::optional<std::string> body;       // decoded by its charset
  std::optional<std::string> body_error; // the response came but its body could not be read
};

// Fails only when the client cannot be built; everything else is in the outcome.
Result<HttpOutcome> http_exchange(const HttpRequest &request);

} // namespace tsl::platform
