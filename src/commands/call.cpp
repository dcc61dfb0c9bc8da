/*
 * Both answers claim the call first; the atomic exchange lets one caller through, and a second
 * ends the process.
 */
#include "commands/call.h"

#include "core/result.h"

namespace tsl::commands {

void Answer::claim() {
  if (m_done.exchange(true))
    fatal("a command call was answered twice");
}

void Answer::resolve(std::string json_text) {
  claim();
  m_reply->resolve(std::move(json_text));
}

void Answer::reject(std::string text) {
  claim();
  m_reply->reject(std::move(text));
}

} // namespace tsl::commands
