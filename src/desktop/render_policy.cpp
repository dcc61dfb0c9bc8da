/*
 * Scans the directory for a name starting with "renderD"; a missing or unreadable directory sets
 * ec and gives false.
 */
#include "desktop/render_policy.h"

namespace tsl::desktop {

bool has_gpu_render_node(const std::filesystem::path &devices) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(devices, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("renderD", 0) == 0)
      return true;
  return false;
}

} // namespace tsl::desktop
