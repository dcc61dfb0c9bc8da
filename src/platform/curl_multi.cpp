#include "platform/curl_multi.h"

#include "core/log.h"

#include <asio/posix/stream_descriptor.hpp>

namespace tsl::platform {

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
  for (const auto &[easy, done] : m_transfers)
    curl_multi_remove_handle(m_multi, easy);
  // Dropping the callbacks ends their owners, which clean up their handles.
  auto transfers = std::move(m_transfers);
  m_transfers.clear();
  transfers.clear();
  for (const auto &[fd, socket] : m_sockets)
    socket->descriptor.release();
  m_sockets.clear();
  if (m_multi)
    curl_multi_cleanup(m_multi);
  m_multi = nullptr;
}

bool CurlMulti::add(CURL *easy, std::function<void(CURLcode)> done) {
  if (!m_multi || m_down)
    return false;
  m_transfers.emplace(easy, std::move(done));
  if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
    m_transfers.erase(easy);
    return false;
  }
  return true;
}

int CurlMulti::on_socket(CURL *, curl_socket_t fd, int what, void *self, void *) {
  auto &multi = *static_cast<CurlMulti *>(self);
  if (what == CURL_POLL_REMOVE) {
    // Called before curl closes the socket: stop watching a number the system may hand out again.
    if (auto it = multi.m_sockets.find(fd); it != multi.m_sockets.end()) {
      it->second->descriptor.release();
      multi.m_sockets.erase(it);
    }
  } else if (!multi.m_down) {
    multi.watch(fd, what);
  }
  return 0;
}

void CurlMulti::watch(curl_socket_t fd, int what) {
  auto &socket = m_sockets[fd];
  if (!socket) {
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
    multi.m_timer.cancel();
    return 0;
  }
  // Never act from inside curl's own call: the timer's handler runs after it returns.
  multi.m_timer.expires_after(std::chrono::milliseconds(timeout_ms));
  multi.m_timer.async_wait([&multi](const asio::error_code &ec) {
    if (!ec)
      multi.act(CURL_SOCKET_TIMEOUT, 0);
  });
  return 0;
}

void CurlMulti::act(curl_socket_t fd, int events) {
  if (m_down)
    return;
  int running = 0;
  curl_multi_socket_action(m_multi, fd, events, &running);
  finish_ended();
}

void CurlMulti::finish_ended() {
  int left = 0;
  while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
    if (message->msg != CURLMSG_DONE)
      continue;
    CURL *easy = message->easy_handle;
    CURLcode result = message->data.result;
    curl_multi_remove_handle(m_multi, easy);
    auto it = m_transfers.find(easy);
    if (it == m_transfers.end())
      continue;
    auto done = std::move(it->second);
    m_transfers.erase(it);
    done(result);
  }
}

} // namespace tsl::platform
