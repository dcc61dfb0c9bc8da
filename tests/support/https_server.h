// A small HTTPS/1.1 server on 127.0.0.1 for tests, on OpenSSL: it serves fixed answers by path,
// one request per connection, and counts the requests of each path.
#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tsl::testing {

struct HttpsAnswer {
  // The server adds Content-Length and Connection itself, so headers holds only extra lines,
  // without line ends.
  int status = 200;
  std::string body;
  std::vector<std::string> headers; // "Name: value"
};

// One background thread accepts and answers, while the test thread may call set and requests at
// any time; m_mutex guards the two maps they share. The context, socket and port are set before
// that thread starts and need no lock.
class HttpsServer {
public:
  HttpsServer(const std::filesystem::path &cert, const std::filesystem::path &key) {
    m_ctx = SSL_CTX_new(TLS_server_method());
    if (!m_ctx || SSL_CTX_use_certificate_chain_file(m_ctx, cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_ctx, key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("the test server's certificate could not be loaded");
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(m_listen, 64);
    // The address was bound with port 0, so the kernel chose a free port; it has to be read back
    // before url can name it.
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { accept_loop(); });
  }
  ~HttpsServer() {
    // The flag is set before the shutdown, which wakes a blocked accept4, so the loop sees it and
    // ends. The socket and context are released only after the join, since the thread uses both
    // until then.
    m_stopping = true;
    ::shutdown(m_listen, SHUT_RDWR);
    m_thread.join();
    ::close(m_listen);
    SSL_CTX_free(m_ctx);
  }
  HttpsServer(const HttpsServer &) = delete;
  HttpsServer &operator=(const HttpsServer &) = delete;

  int port() const { return m_port; }
  std::string url(const std::string &path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
  }
  // Replaces any earlier answer for the path. A request already being answered keeps its own copy.
  void set(const std::string &path, HttpsAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_answers[path] = std::move(answer);
  }
  int requests(const std::string &path) {
    std::lock_guard lock(m_mutex);
    // A path not requested yet gets a zero entry here, so this read can change the map and needs
    // the lock.
    return m_counts[path];
  }

private:
  // Connections are served one at a time: the tests make one request at a time.
  void accept_loop() {
    while (!m_stopping) {
      int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0)
        continue;
      // Ten seconds bound each blocking receive or send, not the whole exchange. Without this, one
      // silent client would hold up later connections and the join in the destructor.
      timeval limit{10, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      SSL *ssl = SSL_new(m_ctx);
      // SSL_set_fd leaves ownership of the socket here, so SSL_free does not close it and the loop
      // must.
      SSL_set_fd(ssl, fd);
      // A client that rejects the certificate fails here and is not counted as a request.
      if (SSL_accept(ssl) == 1)
        serve(ssl);
      SSL_shutdown(ssl);
      SSL_free(ssl);
      ::close(fd);
      // OpenSSL's error queue belongs to the thread, so errors of this connection would otherwise
      // carry over to the next.
      ERR_clear_error();
    }
  }

  void serve(SSL *ssl) {
    std::string data;
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos) {
      int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0)
        return;
      data.append(buffer, static_cast<size_t>(n));
    }
    // The path lies between the first two spaces: in "GET /v/latest.json HTTP/1.1" they are at 3
    // and 18, giving 14 characters from 4. The method is ignored, and a query string stays part of
    // the path.
    auto sp1 = data.find(' '), sp2 = data.find(' ', sp1 + 1);
    std::string path = data.substr(sp1 + 1, sp2 - sp1 - 1);
    HttpsAnswer answer{404, "not found", {}};
    {
      // The count rises before anything is sent, even for a path that gets the 404, so a client
      // holding its answer is already counted. The answer is copied so that no lock is held while
      // sending.
      std::lock_guard lock(m_mutex);
      ++m_counts[path];
      if (auto it = m_answers.find(path); it != m_answers.end())
        answer = it->second;
    }
    std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\n";
    for (const auto &h : answer.headers)
      out += h + "\r\n";
    out +=
        "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += answer.body;
    for (size_t done = 0; done < out.size();) {
      int n = SSL_write(ssl, out.data() + done, static_cast<int>(out.size() - done));
      if (n <= 0)
        return;
      done += static_cast<size_t>(n);
    }
  }

  SSL_CTX *m_ctx = nullptr;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::thread m_thread;
  std::mutex m_mutex;
  std::map<std::string, HttpsAnswer> m_answers;
  std::map<std::string, int> m_counts;
};

} // namespace tsl::testing
