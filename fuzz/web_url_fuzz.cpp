// Feeds arbitrary bytes to the URL parser, as an absolute address and as a reference against a
// base; whatever parses must serialise to an address that parses back to itself.
#include "platform/web_url.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

using namespace tsl::platform::http;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const WebUrl base =
      std::get<WebUrl>(parse_web_url("https://user:pw@example.org:8443/dir/page?q#f", nullptr));
  std::string_view text(reinterpret_cast<const char *>(data), size);
  for (const WebUrl *against : {static_cast<const WebUrl *>(nullptr), &base}) {
    auto parsed = parse_web_url(text, against);
    auto *url = std::get_if<WebUrl>(&parsed);
    if (!url)
      continue;
    std::string href = url->href();
    auto again = parse_web_url(href, nullptr);
    auto *back = std::get_if<WebUrl>(&again);
    if (!back || back->href() != href)
      std::abort();
  }
  return 0;
}
