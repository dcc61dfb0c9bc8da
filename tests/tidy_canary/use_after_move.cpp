// A deliberate fault that clang-tidy must report (bugprone-use-after-move), so that a run in
// which its checks were never switched on cannot pass.
#include <string>
#include <utility>
#include <vector>

std::size_t keep_and_measure(std::vector<std::string> &kept, std::string name) {
  kept.push_back(std::move(name));
  return name.size();
}
