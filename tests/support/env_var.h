// An environment variable set (or, with none, removed) for the life of the object.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tsl::testing {

class EnvVar {
public:
  EnvVar(const char *name, const std::optional<std::string> &value) : m_name(name) {
    if (const char *old = std::getenv(name))
      m_old = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }
  EnvVar(const EnvVar &) = delete;
  EnvVar &operator=(const EnvVar &) = delete;

private:
  const char *m_name;
  std::optional<std::string> m_old;
};

} // namespace tsl::testing
