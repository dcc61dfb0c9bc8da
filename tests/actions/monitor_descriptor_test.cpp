// A connection attempt that a monitor gives up before the server took it: curl closes that socket
// itself, without the close callback, and only afterwards says it is no longer to be watched. In
// between, its number is free, and whatever another part of the program opens may get it; that
// descriptor, watched on the same event loop, must keep its watch.
//
// The process's close() is this test's own: right after curl's close of a socket that never
// connected, it puts the read end of a pipe on the same number and watches it, as another part
// of the program would that opened a pipe at that moment. It is a test of its own, as every
// close of the process passes through it.
#include "test_env.h"
#include "json/reader.h"
#include "json/writer.h"

#include <asio/posix/stream_descriptor.hpp>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tsl;
using namespace tsl::testing;
using namespace std::chrono_literals;

namespace {

struct Takeover {
  asio::io_context *io = nullptr;
  std::atomic<bool> armed{false};
  std::atomic<bool> taken{false};
  std::atomic<bool> woken{false};
  std::unique_ptr<asio::posix::stream_descriptor> pipe; // the read end, on the taken number
  int write_end = -1;
};
Takeover g_takeover;

int real_close(int fd) { return static_cast<int>(::syscall(SYS_close, fd)); }

bool never_connected(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
         info.tcpi_state == TCP_SYN_SENT;
}

// On the event loop's thread, inside curl's own call: the number was closed a moment ago, and no
// other thread of this test opens descriptors.
void take(int fd) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return;
  if (ends[0] != fd) {
    ::dup3(ends[0], fd, O_CLOEXEC);
    real_close(ends[0]);
  }
  g_takeover.write_end = ends[1];
  g_takeover.pipe = std::make_unique<asio::posix::stream_descriptor>(*g_takeover.io, fd);
  g_takeover.pipe->async_wait(asio::posix::descriptor_base::wait_read,
                              [](const asio::error_code &ec) {
                                if (!ec)
                                  g_takeover.woken = true;
                              });
  g_takeover.taken = true;
}

} // namespace

extern "C" int close(int fd) {
  bool closing_attempt = g_takeover.armed.load() && never_connected(fd);
  int rc = real_close(fd);
  if (closing_attempt && rc == 0 && g_takeover.armed.exchange(false))
    take(fd);
  return rc;
}

namespace {

// A server whose listen queue is full and which takes no connection: a new one is never
// completed, so the client gives it up when its time-out runs out.
class FullQueue {
public:
  FullQueue() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size), 0);
    // With a backlog of 0 the kernel keeps one completed connection waiting, and no more.
    EXPECT_EQ(::listen(m_listener, 0), 0);
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_waiting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(m_waiting, reinterpret_cast<sockaddr *>(&address), size), 0);
  }
  ~FullQueue() {
    ::close(m_waiting);
    ::close(m_listener);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
  int m_listener = -1, m_waiting = -1;
  int m_port = 0;
};

TEST(MonitorHttpDescriptors, ANumberCurlClosedItselfKeepsTheWatchOfWhateverTookItNext) {
  action_world();
  FullQueue server;
  auto descriptors_before = open_descriptor_count();
  {
    Bench bench;
    g_takeover.io = &bench.pool.io();
    g_takeover.armed = true;
    auto answer = bench.call("monitor_http", R"({"url":)" + json::quote(server.url()) +
                                                 R"(,"method":"GET","timeoutSeconds":1})");
    ASSERT_TRUE(answer.ok) << answer.text;
    auto v = json::parse(answer.text, json::Mode::Arguments);
    ASSERT_TRUE(v) << answer.text;
    EXPECT_TRUE(v->find("statusCode")->is_null()) << answer.text;
    EXPECT_FALSE(v->find("error")->is_null()) << answer.text;
    // The attempt is given up once the answer has gone.
    ASSERT_TRUE(eventually([] { return g_takeover.taken.load(); }, 10s))
        << "curl closed no connection attempt of its own";
    g_takeover.armed = false;

    ASSERT_EQ(::write(g_takeover.write_end, "x", 1), 1);
    EXPECT_TRUE(eventually([] { return g_takeover.woken.load(); }, 10s))
        << "the pipe on the number curl had closed lost its watch";
    g_takeover.pipe.reset(); // closes the read end
    ::close(g_takeover.write_end);
  }
  EXPECT_TRUE(eventually([&] { return open_descriptor_count() == descriptors_before; }, 10s));
}

} // namespace
