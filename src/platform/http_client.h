// HTTP exchanges on libcurl's multi interface, driven by an Asio io_context: one multi handle per
// io_context on a strand of it, so no thread waits for a transfer. The redirects are followed by
// our own code (at most 9; 301, 302 and 303 turn into GET unless GET or HEAD; 307 and 308 keep the
// method; only http and https; credentials and cookies dropped when host or port change; user
// information in the address sent as Basic authorization). Accept "*/*" unless the caller sets
// Accept, no User-Agent, no compression, one total time-out, the proxy variables of the system,
// TLS verified against the system store or a CA file of the caller's. Every exchange opens
// connections of its own and caches no names or TLS sessions.
#pragma once

#include "core/result.h"

#include <asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tsl::platform {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method; // GET, POST, PUT, DELETE, PATCH or HEAD
  std::string url;
  HttpFields headers;
  uint64_t timeout_seconds = 10; // bounds the whole exchange, counted from `start`
  std::optional<std::string> ca_file;
  // Refuses the address and every redirect that is not https.
  bool https_only = false;
  // The final response's body may hold at most this many bytes; more ends the exchange.
  std::optional<uint64_t> max_body_bytes;
  // Latency and the time-out count from here.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// The final response's head, after the redirects.
struct HttpHead {
  uint16_t status = 0;
  HttpFields fields; // names in lower case, in the order received
  std::chrono::steady_clock::time_point arrived;
};

struct HttpEnd {
  std::optional<std::string> error; // none: the whole body arrived
  bool unbuilt = false;             // the client could not be built, nothing was sent
};

// What one exchange tells its caller, in this order, on the client's strand: at most one head,
// the body's bytes as they arrive, then exactly one end.
struct HttpHandlers {
  std::function<void(const HttpHead &)> head;
  std::function<void(std::string_view)> body;
  std::function<void(const HttpEnd &)> end;
  // What the handlers point into, kept while they are: a shared pointer captured by each would
  // cost each an allocation of its own.
  std::shared_ptr<void> state;
};

// Starts the exchange and returns at once.
void http_start(asio::io_context &io, HttpRequest request, HttpHandlers handlers);

// One exchange gathered whole.
struct HttpOutcome {
  std::optional<uint16_t> status;        // the final response's, when one arrived
  uint64_t latency_ms = 0;               // to the final head, or to the failure
  std::optional<std::string> error;      // no response: the client's description
  std::optional<std::string> body;       // decoded by its charset
  std::optional<std::string> body_error; // the response came but its body could not be read
};

// Fails only when the client cannot be built; everything else is in the outcome. `done` is
// called once, on the client's strand.
void http_exchange(asio::io_context &io, HttpRequest request,
                   std::function<void(Result<HttpOutcome>)> done);

} // namespace tsl::platform
