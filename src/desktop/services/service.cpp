/*
 * Finds a service's operation by name and turns results into the JSON text a page receives, or
 * into an error, with one shared check for string arguments.
 */
#include "desktop/services/service.h"

#include "json/writer.h"

namespace tsl::desktop {

// The pointer leads into m_operations, so it holds only while the service lives.
const Service::Operation *Service::operation(std::string_view name) const {
  for (const auto &op : m_operations)
    if (op.name == name)
      return &op;
  return nullptr;
}

Result<std::string> null_answer(Result<void> r) {
  if (!r)
    return std::move(r).take_error();
  return std::string("null");
}

Result<std::string> bool_answer(Result<bool> r) {
  if (!r)
    return std::move(r).take_error();
  return std::string(*r ? "true" : "false");
}

std::string text_answer(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

Result<std::string> text_arg(const json::Value &args, const char *key, std::string_view name) {
  const json::Value *v = args.find(key);
  // A missing key and a value of another type get the same rejection.
  if (!v || !v->is_string())
    return fail("invalid args `" + std::string(key) + "` for command `" + std::string(name) +
                "`: expected a string");
  return v->as_string();
}

} // namespace tsl::desktop
