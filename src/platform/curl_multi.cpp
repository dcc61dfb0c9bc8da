#include "platform/curl_multi.h"

#include "core/log.h"

#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>

#include <unistd.h>
#include <utility>

namespace tsl::platform {

namespace {
// Enough for the monitors that run side by side; a burst leaves no more than this behind.
constexpr std::size_t spare_limit = 8;
} // namespace

asio::io_context::id CurlMulti::id;

struct CurlMulti::Socket {
  Socket(Strand &strand, curl_socket_t fd) : descriptor(strand), fd(fd) {}
  asio::posix::stream_descriptor descriptor; // watches curl's socket, never closes it
  curl_socket_t fd;
  int what = 0; // what curl waits for: CURL_POLL_IN, _OUT or _INOUT
  bool reading = false, writing = false;
};

CurlMulti::CurlMulti(asio::io_context &io)
    : asio::io_context::service(io), m_strand(asio::make_strand(io)), m_timer(m_strand) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised || !(m_multi = curl_multi_init()))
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
  m_down = true;
  for (const auto &[easy, transfer] : m_transfers)
    curl_multi_remove_handle(m_multi, easy);
  // Dropping the callbacks ends their owners, which clean up their handles.
  auto transfers = std::move(m_transfers);
  m_transfers.clear();
  transfers.clear();
  for (const auto &[fd, socket] : m_sockets)
    socket->descriptor.release();
  m_sockets.clear();
  m_connecting.clear();
  for (CURL *easy : m_spare)
    curl_easy_cleanup(easy);
  m_spare.clear();
  if (m_multi)
    curl_multi_cleanup(m_multi);
  m_multi = nullptr;
}

bool CurlMulti::add(CURL *easy, std::function<void(CURLcode)> done, std::shared_ptr<void> keep) {
  if (!m_multi || m_down)
    return false;
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, on_close);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
  m_transfers.emplace(easy, Transfer{std::move(done), std::move(keep)});
  m_adding = true;
  bool added = curl_multi_add_handle(m_multi, easy) == CURLM_OK;
  m_adding = false;
  if (!added) {
    m_transfers.erase(easy);
    return false;
  }
  // curl asks to be driven at once for every new transfer; outside its call, that is here.
  if (std::exchange(m_due_now, false))
    time_out_due();
  return true;
}

CURL *CurlMulti::take_easy() {
  if (m_spare.empty())
    return curl_easy_init();
  CURL *easy = m_spare.back();
  m_spare.pop_back();
  return easy;
}

void CurlMulti::give_back(CURL *easy, bool reset) {
  if (m_down || m_spare.size() >= spare_limit)
    return curl_easy_cleanup(easy);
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

// A closed socket's number is soon handed out again, maybe to another watcher of the same event
// loop: it must leave the watch list before it is closed.
int CurlMulti::on_close(void *self, curl_socket_t fd) {
  static_cast<CurlMulti *>(self)->forget(fd);
  return ::close(fd);
}

void CurlMulti::forget(curl_socket_t fd) {
  if (auto it = m_sockets.find(fd); it != m_sockets.end()) {
    it->second->descriptor.release();
    m_sockets.erase(it);
  }
}

void CurlMulti::watch(curl_socket_t fd, int what) {
  auto &socket = m_sockets[fd];
  bool fresh = !socket;
  if (fresh) {
    auto made = std::make_shared<Socket>(m_strand, fd);
    asio::error_code ec;
    made->descriptor.assign(fd, ec);
    if (ec) {
      // The transfer then ends by its time-out.
      log_line("Failed to watch an HTTP connection: " + ec.message());
      m_sockets.erase(fd);
      return;
    }
    socket = std::move(made);
  }
  socket->what = what;
  if (fresh && (what & CURL_POLL_OUT))
    return m_connecting.push_back(fd);
  arm(socket);
}

void CurlMulti::arm(const std::shared_ptr<Socket> &socket) {
  auto wait = [this, &socket](asio::posix::descriptor_base::wait_type type, bool &waiting,
                              int events) {
    waiting = true;
    socket->descriptor.async_wait(
        type, [this, weak = std::weak_ptr(socket), &waiting, events](const asio::error_code &ec) {
          auto socket = weak.lock();
          if (!socket)
            return;
          waiting = false;
          if (ec == asio::error::operation_aborted)
            return;
          act(socket->fd, ec ? CURL_CSELECT_ERR : events);
          // Wait again for what curl still wants, unless the socket went away meanwhile.
          if (auto it = m_sockets.find(socket->fd); it != m_sockets.end() && it->second == socket)
            arm(socket);
        });
  };
  if ((socket->what & CURL_POLL_IN) && !socket->reading)
    wait(asio::posix::descriptor_base::wait_read, socket->reading, CURL_CSELECT_IN);
  if ((socket->what & CURL_POLL_OUT) && !socket->writing)
    wait(asio::posix::descriptor_base::wait_write, socket->writing, CURL_CSELECT_OUT);
}

int CurlMulti::on_timer(CURLM *, long timeout_ms, void *self) {
  auto &multi = *static_cast<CurlMulti *>(self);
  if (multi.m_down)
    return 0;
  if (timeout_ms < 0) {
    multi.m_wanted.reset();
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
  // curl names its next time-out while it acts, or -1 for none. When it names nothing, its own
  // clock did not yet see this one due: try again a moment later.
  if (m_wanted == due && !m_down)
    arm_timer(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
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
    auto it = m_sockets.find(fd);
    if (it == m_sockets.end())
      continue;
    auto socket = it->second;
    int running = 0;
    curl_multi_socket_action(m_multi, fd, CURL_CSELECT_OUT, &running);
    finish_ended();
    if (auto again = m_sockets.find(fd); again != m_sockets.end() && again->second == socket)
      arm(socket);
  }
}

// Every message is read before any handle leaves: curl_multi_remove_handle searches every
// message still queued for one from the leaving handle, so removing each handle as its message
// is read costs the square of the transfers that end together, seconds when thousands time out
// at once.
void CurlMulti::finish_ended() {
  std::vector<std::pair<CURL *, CURLcode>> ended;
  int left = 0;
  while (CURLMsg *message = curl_multi_info_read(m_multi, &left))
    if (message->msg == CURLMSG_DONE)
      ended.emplace_back(message->easy_handle, message->data.result);
  for (auto [easy, result] : ended)
    curl_multi_remove_handle(m_multi, easy);
  for (auto [easy, result] : ended) {
    auto it = m_transfers.find(easy);
    if (it == m_transfers.end())
      continue;
    auto transfer = std::move(it->second);
    m_transfers.erase(it);
    transfer.done(result);
  }
}

} // namespace tsl::platform
