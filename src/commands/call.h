// A page's command call as the shell hands it over, and its answer, given once from any thread.
#pragma once

#include "json/value.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <variant>

namespace tsl::commands {

// How the shell delivers an answer back to the page; called at most once.
class Reply {
public:
  virtual ~Reply() = default;
  virtual void resolve(std::string json_text) = 0;
  virtual void reject(std::string text) = 0;
};

// A payload a page sent as raw bytes instead of JSON.
struct Bytes {
  std::string data;
};

// Answers a call exactly once; a second answer is a broken invariant.
class Answer {
public:
  explicit Answer(std::shared_ptr<Reply> reply) : m_reply(std::move(reply)) {}
  void resolve(std::string json_text);
  void reject(std::string text);

private:
  void claim();
  std::shared_ptr<Reply> m_reply;
  std::atomic<bool> m_done{false};
};

struct Call {
  std::string name;
  std::variant<json::Value, Bytes> payload;
  std::string window_label; // the calling window
  std::shared_ptr<Answer> answer;
  // When the call came in: time-outs count from here, whatever waited before its body ran.
  std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now();
};

} // namespace tsl::commands
