#include "platform/process.h"

#include "platform/system_error.h"

#include <atomic>
#include <cerrno>

namespace tsl::platform {

namespace {
// The soft limit the program was started with; written once at start, before any child.
rlimit g_original{};
std::atomic<bool> g_raised{false};
} // namespace

Result<void> raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return fail(os_error_text(errno));
  rlimit raised{limit.rlim_max, limit.rlim_max};
  if (::setrlimit(RLIMIT_NOFILE, &raised) != 0)
    return fail(os_error_text(errno));
  g_original = limit;
  g_raised.store(true, std::memory_order_release);
  return {};
}

const rlimit *original_descriptor_limit() {
  return g_raised.load(std::memory_order_acquire) ? &g_original : nullptr;
}

void restore_descriptor_limit() {
  if (const rlimit *original = original_descriptor_limit())
    ::setrlimit(RLIMIT_NOFILE, original);
}

} // namespace tsl::platform
