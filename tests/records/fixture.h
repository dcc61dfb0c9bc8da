// The byte-exact record files typed by hand under tests/fixtures/records.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace tsl::testing {

inline std::string fixture(const std::string &name) {
  std::ifstream in(std::string(FIXTURE_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

} // namespace tsl::testing
