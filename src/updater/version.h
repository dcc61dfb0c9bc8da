// Semantic versions (major.minor.patch, an optional pre-release after '-', build metadata after
// '+' ignored) and their order.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::updater {

struct Version {
  uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre; // dot-separated identifiers; none for a release
};

// "1.6.0", "v1.6.0", "2.0.0-rc.1+build.5"; anything else fails with a text naming it.
Result<Version> parse_version(std::string_view text);

// <0, 0 or >0 as a sorts before, with or after b; a pre-release sorts before its release.
int compare(const Version &a, const Version &b);

} // namespace tsl::updater
