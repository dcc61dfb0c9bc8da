#include "platform/system_error.h"

#include <cstring>

namespace tsl::platform {

std::string os_error_text(int error_number) {
  char buffer[256];
  // The GNU strerror_r gives back a pointer that may or may not be the buffer.
  const char *text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

} // namespace tsl::platform
