// The monitor benchmarks' server, a process of its own: one event-driven thread, one request per
// connection, each answered "ok" after an optional delay, the connection then closed. It prints
// its port and serves until its standard input closes.
//   http_bench_server [delay_ms [backlog [stall]]]
// A small backlog makes a burst overflow the listen queue: the kernel drops the connections it
// has no room for, and their clients send them again a second or more later. `stall` accepts
// nothing and reads nothing, so every request waits unread until its client gives up.
#include <asio/ip/tcp.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using asio::ip::tcp;

constexpr std::string_view answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                    "Content-Length: 2\r\nConnection: close\r\n\r\nok";

class Session : public std::enable_shared_from_this<Session> {
public:
  Session(tcp::socket socket, std::chrono::milliseconds delay)
      : m_socket(std::move(socket)), m_timer(m_socket.get_executor()), m_delay(delay) {}

  void start() {
    asio::async_read_until(m_socket, asio::dynamic_buffer(m_request), "\r\n\r\n",
                           [self = shared_from_this()](const asio::error_code &ec, std::size_t) {
                             if (ec)
                               return;
                             if (self->m_delay.count() == 0)
                               return self->respond();
                             self->m_timer.expires_after(self->m_delay);
                             self->m_timer.async_wait(
                                 [self](const asio::error_code &) { self->respond(); });
                           });
  }

private:
  void respond() {
    asio::async_write(m_socket, asio::buffer(answer),
                      [self = shared_from_this()](const asio::error_code &, std::size_t) {
                        asio::error_code ignored;
                        self->m_socket.shutdown(tcp::socket::shutdown_send, ignored);
                        self->m_socket.close(ignored);
                      });
  }

  tcp::socket m_socket;
  asio::steady_timer m_timer;
  std::chrono::milliseconds m_delay;
  std::string m_request;
};

void accept(tcp::acceptor &acceptor, std::chrono::milliseconds delay) {
  acceptor.async_accept([&acceptor, delay](const asio::error_code &ec, tcp::socket socket) {
    if (!ec)
      std::make_shared<Session>(std::move(socket), delay)->start();
    accept(acceptor, delay);
  });
}

} // namespace

int main(int argc, char **argv) {
  std::chrono::milliseconds delay(argc > 1 ? std::atoi(argv[1]) : 0);
  // Ten thousand connections arrive at once by default (the kernel caps the queue at
  // net.core.somaxconn).
  int backlog = argc > 2 ? std::atoi(argv[2]) : 65535;
  bool stall = argc > 3 && std::strcmp(argv[3], "stall") == 0;
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);

  asio::io_context io(1);
  tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
  tcp::acceptor acceptor(io, at.protocol());
  acceptor.set_option(tcp::acceptor::reuse_address(true));
  acceptor.bind(at);
  acceptor.listen(backlog);
  std::printf("%u\n", acceptor.local_endpoint().port());
  std::fflush(stdout);
  if (!stall)
    accept(acceptor, delay);

  asio::posix::stream_descriptor input(io, ::dup(STDIN_FILENO));
  char byte;
  input.async_read_some(asio::buffer(&byte, 1),
                        [&io](const asio::error_code &, std::size_t) { io.stop(); });
  io.run();
}
