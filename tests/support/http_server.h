// A small HTTP/1.1 server on 127.0.0.1 for tests: one thread per connection, one request per
// connection, a handler that writes the raw answer (so it can stall or trickle), and a record of
// every request that arrived.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tsl::testing {

struct HttpRequestSeen {
  std::string method, target;
  std::map<std::string, std::string> headers; // names in lower case
  std::vector<std::string> header_names;      // as sent, in order
};

class HttpServer {
public:
  // The handler gets the request and the connection's socket.
  using Handler = std::function<void(const HttpRequestSeen &, int fd)>;

  explicit HttpServer(Handler handler) : m_handler(std::move(handler)) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    // Bursts of a thousand connections at once must not overflow the queue (the kernel caps it).
    ::listen(m_listen, 16384);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { accept_loop(); });
  }

  ~HttpServer() {
    m_stopping = true;
    ::shutdown(m_listen, SHUT_RDWR);
    m_acceptor.join();
    ::close(m_listen);
    std::unique_lock lock(m_mutex);
    for (int fd : m_open)
      ::shutdown(fd, SHUT_RDWR);
    m_idle.wait(lock, [this] { return m_active == 0; });
  }

  int port() const { return m_port; }
  std::string url(const std::string &path = "/") const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }
  std::vector<HttpRequestSeen> requests() {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }
  bool stopping() const { return m_stopping; }
  // Connections accepted and not yet closed, each with its own thread.
  std::size_t connections() {
    std::lock_guard lock(m_mutex);
    return m_active;
  }

  static void send_all(int fd, const std::string &data) {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0)
        return;
      done += static_cast<std::size_t>(n);
    }
  }
  // A complete answer with Content-Length and Connection: close.
  static void respond(int fd, int status, const std::string &body,
                      const std::vector<std::string> &headers = {}) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
    for (const auto &h : headers)
      head += h + "\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    send_all(fd, head + body);
  }

private:
  void accept_loop() {
    while (!m_stopping) {
      int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (m_stopping)
          return;
        continue;
      }
      std::lock_guard lock(m_mutex);
      m_open.push_back(fd);
      ++m_active;
      // Detached, so that a long run of connections leaves no finished threads behind.
      std::thread([this, fd] { serve(fd); }).detach();
    }
  }

  void serve(int fd) {
    std::string data;
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0)
        break;
      data.append(buffer, static_cast<std::size_t>(n));
    }
    auto end = data.find("\r\n\r\n");
    if (end != std::string::npos) {
      HttpRequestSeen req;
      std::size_t line_end = data.find("\r\n");
      std::string first = data.substr(0, line_end);
      auto sp1 = first.find(' '), sp2 = first.rfind(' ');
      req.method = first.substr(0, sp1);
      req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
      std::size_t pos = line_end + 2;
      while (pos < end) {
        auto next = data.find("\r\n", pos);
        std::string line = data.substr(pos, next - pos);
        auto colon = line.find(':');
        std::string name = line.substr(0, colon), lower = name;
        for (char &c : lower)
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
          value.erase(0, 1);
        req.headers[lower] = value;
        req.header_names.push_back(name);
        pos = next + 2;
      }
      {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(req);
      }
      m_handler(req, fd);
    }
    std::lock_guard lock(m_mutex);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    std::erase(m_open, fd);
    if (--m_active == 0)
      m_idle.notify_all();
  }

  Handler m_handler;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::thread m_acceptor;
  std::mutex m_mutex;
  std::vector<int> m_open;
  std::condition_variable m_idle;
  std::size_t m_active = 0;
  std::vector<HttpRequestSeen> m_requests;
};

} // namespace tsl::testing
