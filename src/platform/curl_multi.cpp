#include "platform/curl_multi.h"

#include "core/log.h"
#include "platform/system_error.h"

#include <asio/post.hpp>

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>
#include <utility>

namespace tsl::platform {

namespace {
// Enough for the monitors that run side by side; a burst leaves no more than this behind. While
// calls wait for their start, as many handles as wait are kept: a burst's first answers then
// hand theirs on to its last starts, where curl would have freed one and made another.
constexpr std::size_t spare_limit = 8;
// Starting one costs tens of microseconds (a connection, curl's first steps): a turn of this many
// holds the event loop's other work back by a few milliseconds, about what one batch of ready
// sockets takes. With fewer, the sockets of the transfers already started took most of the
// loop, and a burst's last connections went out so late that one dropped twice by a full listen
// queue ran out of time.
constexpr int starts_per_turn = 128;
// Transfers answered at their deadline that leave the multi handle in one turn: a few
// milliseconds of curl's ending work.
constexpr int leaving_per_turn = 128;
} // namespace

asio::io_context::id CurlMulti::id;

CurlMulti::CurlMulti(asio::io_context &io)
    : asio::io_context::service(io), m_strand(asio::make_strand(io)), m_timer(m_strand),
      m_events(m_strand), m_deadline_timer(m_strand) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised || (m_epoll = epoll_create1(EPOLL_CLOEXEC)) < 0)
    return;
  asio::error_code ec;
  if (m_events.assign(m_epoll, ec); ec) {
    ::close(std::exchange(m_epoll, -1));
    return;
  }
  if (!(m_multi = curl_multi_init()))
    return;
  curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, on_socket);
  curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, on_timer);
  curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
  // Every transfer has a connection of its own: none is shared, not even by HTTP/2.
  curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, CURLPIPE_NOTHING);
}

CurlMulti::~CurlMulti() {
  if (m_multi)
    curl_multi_cleanup(m_multi);
}

void CurlMulti::shutdown() {
  {
    std::lock_guard lock(m_handed_mutex);
    m_down = true;
    m_handed.clear();
  }
  m_to_start.clear();
  for (const auto &[easy, transfer] : m_transfers)
    curl_multi_remove_handle(m_multi, easy);
  // Dropping the callbacks ends their owners, which clean up their handles.
  auto transfers = std::move(m_transfers);
  m_transfers.clear();
  m_deadlines.clear();
  transfers.clear();
  for (const auto &[easy, leaving] : m_leaving) {
    curl_multi_remove_handle(m_multi, easy);
    if (leaving.given_back)
      curl_easy_cleanup(easy);
  }
  m_leaving.clear();
  m_watched.clear();
  m_connecting.clear();
  clean_up();
  for (CURL *easy : m_spare)
    curl_easy_cleanup(easy);
  m_spare.clear();
  if (m_multi)
    curl_multi_cleanup(m_multi);
  m_multi = nullptr;
  asio::error_code ignored;
  m_events.close(ignored); // the set, and whatever curl left in it
}

bool CurlMulti::add(CURL *easy, std::chrono::steady_clock::time_point deadline,
                    std::function<void(CURLcode)> done, std::shared_ptr<void> keep) {
  if (!m_multi || m_down)
    return false;
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, on_close);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
  auto due = m_deadlines.emplace(deadline, easy);
  m_transfers.emplace(easy, Transfer{std::move(done), std::move(keep), due});
  m_adding = true;
  bool added = curl_multi_add_handle(m_multi, easy) == CURLM_OK;
  m_adding = false;
  if (!added) {
    m_transfers.erase(easy);
    m_deadlines.erase(due);
    return false;
  }
  arm_deadline();
  // curl asks to be driven at once for every new transfer; outside its call, that is here.
  if (std::exchange(m_due_now, false))
    time_out_due();
  return true;
}

void CurlMulti::hand_over(std::shared_ptr<Start> start) {
  {
    std::lock_guard lock(m_handed_mutex);
    if (m_down)
      return;
    m_handed.push_back(std::move(start));
    if (std::exchange(m_turn_posted, true))
      return;
  }
  asio::post(m_strand, [this] { start_some(); });
}

// Whatever a start begins (a connection, curl's time-outs) is then served by the event loop
// before the next turn, which goes to the back of its queue.
void CurlMulti::start_some() {
  std::vector<std::shared_ptr<Start>> handed;
  {
    std::lock_guard lock(m_handed_mutex);
    handed.swap(m_handed);
  }
  for (auto &start : handed) {
    auto deadline = start->deadline();
    m_to_start.emplace(deadline, std::move(start));
  }
  // An answer without a transfer costs little, and a starved event loop may come back to this
  // queue late: none whose deadline has come waits for a turn of its own.
  auto now = std::chrono::steady_clock::now();
  int started = 0;
  while (!m_to_start.empty() && !m_down) {
    auto first = m_to_start.begin();
    bool due = first->first <= now;
    if (!due && started == starts_per_turn)
      break;
    started += !due;
    auto start = std::move(first->second);
    m_to_start.erase(first);
    start->start();
  }
  if (m_to_start.empty() && m_spare.size() > spare_limit) {
    m_unused.insert(m_unused.end(), m_spare.begin() + spare_limit, m_spare.end());
    m_spare.resize(spare_limit);
    clean_up_soon();
  }
  {
    std::lock_guard lock(m_handed_mutex);
    if (m_down || (m_to_start.empty() && m_handed.empty())) {
      m_turn_posted = false;
      return;
    }
  }
  asio::post(m_strand, [this] { start_some(); });
}

CURL *CurlMulti::take_easy() {
  if (m_spare.empty())
    return curl_easy_init();
  CURL *easy = m_spare.back();
  m_spare.pop_back();
  return easy;
}

void CurlMulti::give_back(CURL *easy, bool reset) {
  if (auto leaving = m_leaving.find(easy); leaving != m_leaving.end()) {
    leaving->second.given_back = reset;
    return;
  }
  if (m_down)
    return curl_easy_cleanup(easy);
  if (m_spare.size() >= std::max(spare_limit, m_to_start.size())) {
    m_unused.push_back(easy);
    return clean_up_soon();
  }
  if (reset) {
    curl_easy_reset(easy);
  } else {
    // Nothing of the ending exchange is left for curl to reach.
    curl_easy_setopt(easy, CURLOPT_CURLU, nullptr);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
  }
  m_spare.push_back(easy);
}

int CurlMulti::on_socket(CURL *, curl_socket_t fd, int what, void *self, void *) {
  auto &multi = *static_cast<CurlMulti *>(self);
  if (what == CURL_POLL_REMOVE)
    multi.forget(fd);
  else if (!multi.m_down)
    multi.watch(fd, what);
  return 0;
}

// A closed socket's number is soon handed out again: it leaves the set before it is closed.
int CurlMulti::on_close(void *self, curl_socket_t fd) {
  static_cast<CurlMulti *>(self)->forget(fd);
  return ::close(fd);
}

void CurlMulti::forget(curl_socket_t fd) {
  auto it = m_watched.find(fd);
  if (it == m_watched.end())
    return;
  // Where curl closed the socket already, the kernel took it out and this finds nothing.
  if (it->second.entered)
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
  m_watched.erase(it);
}

void CurlMulti::watch(curl_socket_t fd, int what) {
  auto [it, fresh] = m_watched.try_emplace(fd);
  it->second.what = what;
  if (fresh && (what & CURL_POLL_OUT))
    return m_connecting.push_back(fd);
  enter(fd, it->second);
}

// Level-triggered, as curl expects: a socket stays ready until curl has taken what it wanted.
void CurlMulti::enter(curl_socket_t fd, Watch &watch) {
  epoll_event event{};
  event.events =
      ((watch.what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((watch.what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
  event.data.fd = fd;
  if (epoll_ctl(m_epoll, watch.entered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) == 0)
    watch.entered = true;
  else // the transfer then ends by its time-out
    log_line("Failed to watch an HTTP connection: " + os_error_text(errno));
  wait_for_events();
}

// One wait of the event loop however many sockets are watched; it stays while the multi lives.
void CurlMulti::wait_for_events() {
  if (m_waiting || m_down)
    return;
  m_waiting = true;
  m_events.async_wait(asio::posix::descriptor_base::wait_read, [this](const asio::error_code &ec) {
    m_waiting = false;
    if (ec == asio::error::operation_aborted || m_down)
      return;
    take_events();
    wait_for_events();
  });
}

// What the set has ready now. More than a batch stays ready, and the next wait comes back at once.
void CurlMulti::take_events() {
  epoll_event events[256];
  int count = epoll_wait(m_epoll, events, 256, 0);
  for (int i = 0; i < count && !m_down; ++i) {
    auto ready = events[i].events;
    // A socket forgotten by an earlier one's action is not acted on; curl would pass over it.
    if (!m_watched.contains(events[i].data.fd))
      continue;
    act(events[i].data.fd, ((ready & EPOLLIN) ? CURL_CSELECT_IN : 0) |
                               ((ready & EPOLLOUT) ? CURL_CSELECT_OUT : 0) |
                               ((ready & (EPOLLERR | EPOLLHUP)) ? CURL_CSELECT_ERR : 0));
  }
}

int CurlMulti::on_timer(CURLM *, long timeout_ms, void *self) {
  auto &multi = *static_cast<CurlMulti *>(self);
  if (multi.m_down)
    return 0;
  if (timeout_ms < 0) {
    multi.m_wanted.reset();
    // Nothing is left to wake the event loop for.
    if (std::exchange(multi.m_armed, std::nullopt))
      multi.m_timer.cancel();
    return 0;
  }
  auto now = std::chrono::steady_clock::now();
  multi.m_wanted = now + std::chrono::milliseconds(timeout_ms);
  if (timeout_ms == 0) {
    // Never act from inside curl's own call: add() acts once its call has returned, and
    // otherwise the strand runs this once the call has returned.
    if (multi.m_adding) {
      multi.m_due_now = true;
    } else if (!multi.m_kicked) {
      multi.m_kicked = true;
      asio::post(multi.m_strand, [&multi] {
        multi.m_kicked = false;
        multi.time_out_due();
      });
    }
  } else if (!multi.m_armed || *multi.m_armed > *multi.m_wanted) {
    multi.arm_timer(*multi.m_wanted);
  }
  return 0;
}

void CurlMulti::arm_timer(std::chrono::steady_clock::time_point at) {
  m_armed = at;
  m_timer.expires_at(at);
  m_timer.async_wait([this](const asio::error_code &ec) {
    if (ec)
      return; // set again meanwhile
    m_armed.reset();
    time_out_due();
  });
}

void CurlMulti::time_out_due() {
  if (m_down || !m_wanted)
    return;
  if (std::chrono::steady_clock::now() < *m_wanted) {
    if (!m_armed || *m_armed > *m_wanted)
      arm_timer(*m_wanted);
    return;
  }
  auto due = *m_wanted;
  act(CURL_SOCKET_TIMEOUT, 0);
  if (m_wanted != due || m_down)
    return;
  // curl named nothing while it acted: either its own clock did not yet see this time-out due,
  // or the transfers it ended left no time-out at all, which curl 7.88 does not report. Asked,
  // it tells which; retrying blindly would wake the event loop every millisecond for good.
  long ms = -1;
  curl_multi_timeout(m_multi, &ms);
  if (ms < 0)
    return m_wanted.reset();
  m_wanted = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 1L));
  arm_timer(*m_wanted);
}

void CurlMulti::act(curl_socket_t fd, int events) {
  if (m_down)
    return;
  int running = 0;
  curl_multi_socket_action(m_multi, fd, events, &running);
  finish_ended();
  try_connecting();
}

// Outside curl's own call. Where the connection is not complete yet curl only looks (a poll of
// no time-out), and the socket is then watched as any other.
void CurlMulti::try_connecting() {
  while (!m_connecting.empty() && !m_down) {
    curl_socket_t fd = m_connecting.back();
    m_connecting.pop_back();
    if (auto it = m_watched.find(fd); it == m_watched.end() || it->second.entered)
      continue;
    int running = 0;
    curl_multi_socket_action(m_multi, fd, CURL_CSELECT_OUT, &running);
    finish_ended();
    // Entered meanwhile if curl changed what it waits for; gone if it ended.
    if (auto it = m_watched.find(fd); it != m_watched.end() && !it->second.entered)
      enter(fd, it->second);
  }
}

// Every message is read before any handle leaves: curl_multi_remove_handle searches every
// message still queued for one from the leaving handle, so removing each handle as its message
// is read costs the square of the transfers that end together, seconds when thousands time out
// at once.
void CurlMulti::finish_ended() {
  std::vector<std::pair<CURL *, CURLcode>> ended;
  int left = 0;
  while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
    // Room for all at once: each growth of thousands is a large allocation, which makes the
    // allocator first merge every small block freed meanwhile.
    if (ended.empty())
      ended.reserve(static_cast<std::size_t>(left) + 1);
    if (message->msg == CURLMSG_DONE)
      ended.emplace_back(message->easy_handle, message->data.result);
  }
  for (auto [easy, result] : ended)
    curl_multi_remove_handle(m_multi, easy);
  for (auto [easy, result] : ended) {
    auto it = m_transfers.find(easy);
    if (it == m_transfers.end())
      continue;
    auto transfer = std::move(it->second);
    m_transfers.erase(it);
    m_deadlines.erase(transfer.deadline);
    // No timer of a finished call stays behind.
    if (m_deadlines.empty() && std::exchange(m_deadline_armed, std::nullopt))
      m_deadline_timer.cancel();
    transfer.done(result);
    m_finished.push_back(std::move(transfer.keep));
  }
  clean_up_soon();
}

// The timer goes off at the earliest deadline, or earlier, and is then set again.
void CurlMulti::arm_deadline() {
  if (m_deadlines.empty() || m_down)
    return;
  auto at = m_deadlines.begin()->first;
  if (m_deadline_armed && *m_deadline_armed <= at)
    return;
  m_deadline_armed = at;
  m_deadline_timer.expires_at(at);
  m_deadline_timer.async_wait([this](const asio::error_code &ec) {
    if (ec)
      return; // set again meanwhile
    m_deadline_armed.reset();
    answer_due();
  });
}

// Every transfer whose deadline has come is answered before any of them leaves the multi handle.
void CurlMulti::answer_due() {
  if (m_down)
    return;
  auto now = std::chrono::steady_clock::now();
  std::vector<std::function<void(CURLcode)>> due;
  while (!m_deadlines.empty() && m_deadlines.begin()->first <= now) {
    CURL *easy = m_deadlines.begin()->second;
    m_deadlines.erase(m_deadlines.begin());
    auto it = m_transfers.find(easy);
    due.push_back(std::move(it->second.done));
    m_leaving.emplace(easy, Leaving{std::nullopt, std::move(it->second.keep)});
    m_transfers.erase(it);
  }
  for (auto &done : due)
    done(CURLE_OPERATION_TIMEDOUT);
  if (!m_leaving.empty() && !std::exchange(m_leaving_posted, true))
    asio::post(m_strand, [this] { leave_some(); });
  arm_deadline();
}

void CurlMulti::leave_some() {
  m_leaving_posted = false;
  if (m_down)
    return;
  for (int i = 0; i < leaving_per_turn && !m_leaving.empty(); ++i) {
    auto node = m_leaving.extract(m_leaving.begin());
    curl_multi_remove_handle(m_multi, node.key());
    if (node.mapped().given_back)
      give_back(node.key(), *node.mapped().given_back);
    m_finished.push_back(std::move(node.mapped().keep));
  }
  clean_up_soon();
  if (!m_leaving.empty() && !std::exchange(m_leaving_posted, true))
    asio::post(m_strand, [this] { leave_some(); });
}

// What the answered transfers leave behind is freed in a turn of its own, behind whatever the
// event loop has ready: when thousands end together, freeing each one's handle and exchange
// before the next one was answered held the last answers back.
void CurlMulti::clean_up_soon() {
  if (m_cleaning_posted || (m_finished.empty() && m_unused.empty()))
    return;
  m_cleaning_posted = true;
  asio::post(m_strand, [this] {
    m_cleaning_posted = false;
    clean_up();
  });
}

void CurlMulti::clean_up() {
  m_finished.clear();
  for (CURL *easy : m_unused)
    curl_easy_cleanup(easy);
  m_unused.clear();
}

} // namespace tsl::platform
