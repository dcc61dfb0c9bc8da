// The update manifest ("latest.json") that a release publishes:
//   {"version": "1.6.0", "notes": "...", "pub_date": "2026-12-01T00:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<.minisig text>"}}}
// `notes` and `pub_date` may be absent or null; other members are ignored.
#pragma once

#include "core/result.h"
#include "updater/version.h"
#include "json/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace tsl::updater {

// The target this build installs.
inline constexpr std::string_view this_target = "linux-x86_64";

struct Package {
  std::string url;
  std::string signature; // the text of the .minisig file
};

struct Manifest {
  std::string version_text;
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  std::optional<Package> package; // for `target`, when the manifest lists it
  json::Value raw;
};

// A fault names what is wrong: "The update manifest is malformed: ...".
Result<Manifest> parse_manifest(std::string_view text, std::string_view target);

} // namespace tsl::updater
