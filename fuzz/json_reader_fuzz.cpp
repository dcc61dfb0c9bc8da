// Feeds arbitrary bytes to the JSON reader in both duplicate modes; whatever parses must write out
// and read back to the same value.
#include "json/reader.h"
#include "json/writer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);
  for (auto mode : {tsl::json::Mode::File, tsl::json::Mode::Arguments}) {
    auto v = tsl::json::parse(text, mode);
    if (!v)
      continue;
    for (auto style : {tsl::json::Writer::Style::Compact, tsl::json::Writer::Style::Pretty}) {
      auto out = tsl::json::write(*v, style);
      auto back = tsl::json::parse(out, mode);
      if (!back)
        std::abort();
      // Written text carries no positions, so compare by writing again.
      if (tsl::json::write(*back, style) != out)
        std::abort();
    }
  }
  return 0;
}
