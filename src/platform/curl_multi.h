// One libcurl multi handle per io_context, driven on a strand of it: curl's sockets are watched
// in an epoll set of the multi's own, which the event loop watches as one descriptor, and its
// time-outs with one steady_timer, so no thread waits for a transfer. Internal to the HTTP client.
#pragma once

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tsl::platform {

class CurlMulti : public asio::io_context::service {
public:
  static asio::io_context::id id;
  explicit CurlMulti(asio::io_context &io);
  ~CurlMulti() override;

  // The io_context's own, made on first use.
  static CurlMulti &of(asio::io_context &io) { return asio::use_service<CurlMulti>(io); }

  // What is handed over to be started on the multi's strand, where every call below and every
  // callback of a transfer happens.
  class Start {
  public:
    virtual ~Start() = default;
    // By then it must be answered, started or not.
    virtual std::chrono::steady_clock::time_point deadline() const = 0;
    // Answers at once, without a transfer, once the deadline has come.
    virtual void start() = 0;
  };
  // From any thread: `start` runs on the strand, the earliest deadline first (in the order handed
  // over among equal ones), a few at a time between the event loop's other work. A burst of
  // thousands thus delays no ready socket or due time-out by more than one turn, where one turn
  // of the strand's own queue would have started them all first. Those whose deadline comes
  // while they wait are all answered in the next turn. Dropped unrun once the io_context ends.
  void hand_over(std::shared_ptr<Start> start);

  // Starts the transfer of `easy`, which the caller keeps and cleans up; `done` gets its result
  // once it has ended and left the multi handle, or CURLE_OPERATION_TIMEDOUT at `deadline`. Then
  // the handle leaves the multi handle in a later turn: ending a transfer costs curl tens of
  // microseconds, and thousands due together held their answers back while curl ended them all
  // in one call. A handle given back before it has left is kept until then. False when curl
  // refuses it (`done` is dropped). `keep` is held as long as `done`: a `done` that captures no
  // more than a plain pointer into it fits std::function's own room, where a captured shared
  // pointer would cost an allocation.
  bool add(CURL *easy, std::chrono::steady_clock::time_point deadline,
           std::function<void(CURLcode)> done, std::shared_ptr<void> keep = {});

  // An easy handle for a new exchange: one handed back by an earlier exchange, with the options
  // that exchange left, or a new one; null when curl cannot make one. Making a handle costs more
  // than reusing one, and a handle keeps no connection: each transfer still opens its own.
  CURL *take_easy();
  // A handle no transfer uses any more, kept for the next exchange (reset first when `reset`)
  // or cleaned up. What it pointed into is gone: the next exchange sets those options again.
  void give_back(CURL *easy, bool reset);

private:
  // Ending the io_context drops every transfer unanswered: nobody is left to hear it.
  void shutdown() override;
  void start_some();
  static int on_socket(CURL *easy, curl_socket_t fd, int what, void *self, void *socket);
  static int on_close(void *self, curl_socket_t fd);
  void forget(curl_socket_t fd);
  static int on_timer(CURLM *multi, long timeout_ms, void *self);
  void watch(curl_socket_t fd, int what);
  struct Watch {
    int what = 0;         // what curl waits for: CURL_POLL_IN, _OUT or _INOUT
    bool entered = false; // in the set
  };
  void enter(curl_socket_t fd, Watch &watch);
  void wait_for_events();
  void take_events();
  void act(curl_socket_t fd, int events);
  void try_connecting();
  void finish_ended();
  void clean_up_soon();
  void clean_up();
  void arm_timer(std::chrono::steady_clock::time_point at);
  void time_out_due();
  void arm_deadline();
  void answer_due();
  void leave_some();

  CURLM *m_multi = nullptr;
  asio::strand<asio::io_context::executor_type> m_strand;
  // Setting a timer costs a system call, a dear one on virtual machines, and curl moves its
  // deadline at nearly every step: the timer is only ever moved earlier. When it goes off before
  // curl's wish it is set again; when curl wants nothing any more it goes off unheeded.
  asio::steady_timer m_timer;
  std::optional<std::chrono::steady_clock::time_point> m_wanted; // curl's next time-out
  std::optional<std::chrono::steady_clock::time_point> m_armed;  // when the timer goes off
  bool m_kicked = false;                                         // a time-out of now is posted
  bool m_adding = false;                                         // inside curl_multi_add_handle
  bool m_due_now = false; // curl asked for a time-out of now while a transfer was added
  // curl closes some sockets itself, without the close callback (a connection attempt it gives
  // up), and says so only afterwards, when the number may already be another's. The set is ours
  // alone: the kernel drops a closed socket from it, and taking a number out of it touches
  // nobody else's watch.
  int m_epoll = -1;
  asio::posix::stream_descriptor m_events; // m_epoll, as the event loop watches it
  bool m_waiting = false;                  // on m_events
  std::unordered_map<curl_socket_t, Watch> m_watched;
  // New sockets curl waits to write on, not in the set yet: a connection to a near host is often
  // complete by the time curl asks, so curl looks once more before the event loop waits for it.
  std::vector<curl_socket_t> m_connecting;
  using Deadlines = std::multimap<std::chrono::steady_clock::time_point, CURL *>;
  struct Transfer {
    std::function<void(CURLcode)> done;
    std::shared_ptr<void> keep;
    Deadlines::iterator deadline;
  };
  std::unordered_map<CURL *, Transfer> m_transfers;
  Deadlines m_deadlines; // of the transfers in m_transfers
  asio::steady_timer m_deadline_timer;
  std::optional<std::chrono::steady_clock::time_point> m_deadline_armed;
  // Answered at their deadline and still in the multi handle: how each was given back, if it
  // was, and its `keep`, which curl may still reach until then.
  struct Leaving {
    std::optional<bool> given_back;
    std::shared_ptr<void> keep;
  };
  std::unordered_map<CURL *, Leaving> m_leaving;
  bool m_leaving_posted = false;
  std::vector<CURL *> m_spare; // easy handles handed back: spare_limit, or as many as wait to start
  // Left by answered transfers, freed in a turn of their own.
  std::vector<std::shared_ptr<void>> m_finished; // the transfers' `keep`
  std::vector<CURL *> m_unused;                  // handed back beyond spare_limit
  bool m_cleaning_posted = false;
  std::mutex m_handed_mutex;
  std::vector<std::shared_ptr<Start>> m_handed; // under the mutex, from any thread
  bool m_turn_posted = false;                   // under the mutex: start_some is to run
  // Taken from m_handed, on the strand, by deadline.
  std::multimap<std::chrono::steady_clock::time_point, std::shared_ptr<Start>> m_to_start;
  bool m_down = false;
};

} // namespace tsl::platform
