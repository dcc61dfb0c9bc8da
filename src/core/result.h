// Errors are values: a Result holds either a value or an error text.
#pragma once

#include "core/log.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace tsl {

struct Error {
  std::string text;
};

inline Error fail(std::string text) { return Error{std::move(text)}; }

template <class T> class [[nodiscard]] Result {
public:
  Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : m_data(std::in_place_index<1>, std::move(error.text)) {}

  bool ok() const { return m_data.index() == 0; }
  explicit operator bool() const { return ok(); }

  T &value() & { return std::get<0>(m_data); }
  const T &value() const & { return std::get<0>(m_data); }
  T &&value() && { return std::get<0>(std::move(m_data)); }
  T &operator*() & { return value(); }
  const T &operator*() const & { return value(); }
  T *operator->() { return &value(); }
  const T *operator->() const { return &value(); }

  const std::string &error() const { return std::get<1>(m_data); }
  // The error, to pass on unchanged as another Result's error.
  Error take_error() && { return Error{std::get<1>(std::move(m_data))}; }

private:
  std::variant<T, std::string> m_data;
};

template <> class [[nodiscard]] Result<void> {
public:
  Result() = default;
  Result(Error error) : m_error(std::move(error.text)), m_ok(false) {}

  bool ok() const { return m_ok; }
  explicit operator bool() const { return m_ok; }
  const std::string &error() const { return m_error; }
  Error take_error() && { return Error{std::move(m_error)}; }

private:
  std::string m_error;
  bool m_ok = true;
};

// A broken invariant ends the process at once with a message, on whichever thread it happens.
[[noreturn]] inline void fatal(const std::string &message) {
  log_line(message);
  std::_Exit(101);
}

} // namespace tsl
