/*
 * Drives the monitor_http action end to end against a local test server and checks what comes back
 * as well as what the server received. A test asks for a path, route picks the answer from the
 * request's target, and parse_monitor turns the JSON reply into a Monitor to compare. Most
 * requests go through bench.call as a command with JSON arguments; monitor_with calls the action
 * directly where a test needs its own CA file or request structure. The server's list of requests
 * is the second source of evidence: tests read its last entry, or its growth since a count taken
 * earlier, to see redirects, fields and refused requests.
 */
#include "actions/actions.h"
#include "support/http_server.h"
#include "test_env.h"
#include "json/reader.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <netinet/in.h>
#include <sys/wait.h>
#include <thread>

using namespace tsl;
using namespace tsl::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// An empty optional stands for a JSON null in the reply. That differs from an empty string: a HEAD
// answer has the body "", while a body that never finished has none.
struct Monitor {
  bool success;
  std::optional<uint64_t> status;
  uint64_t latency;
  std::optional<std::string> error, body;
};

// Checks the reply's shape as well as reading it: exactly five members, in the order listed here,
// so a renamed, added or reordered member fails every test that parses a reply.
Monitor parse_monitor(const std::string &text) {
  auto v = json::parse(text, json::Mode::Arguments);
  EXPECT_TRUE(v) << text;
  Monitor m{};
  const char *order[] = {"success", "statusCode", "latencyMs", "error", "responseBody"};
  EXPECT_EQ(v->as_object().size(), 5u) << text;
  // Bounded by both sizes, so a reply with too few members is reported by the size check above
  // instead of being read past its end.
  for (std::size_t i = 0; i < 5 && i < v->as_object().size(); ++i)
    EXPECT_EQ(v->as_object()[i].key, order[i]);
  m.success = v->find("success")->as_bool();
  if (auto s = v->find("statusCode"); !s->is_null())
    m.status = s->as_uint();
  m.latency = v->find("latencyMs")->as_uint();
  if (auto e = v->find("error"); !e->is_null())
    m.error = e->as_string();
  if (auto b = v->find("responseBody"); !b->is_null())
    m.body = b->as_string();
  return m;
}

// Holds the connection until the client gives up (or the server stops): a stall that no
// time-out of a test can outlast.
void stall(int fd) {
  // What the client sends is thrown away. recv gives 0 once the peer has closed and -1 on an
  // error, and either ends the loop and lets the connection's handler return.
  char c;
  while (::recv(fd, &c, 1, 0) > 0) {
  }
}

// The test server's routes: /status/N, /redirect/K/CODE (K more redirects), /echo, /stall-body,
// /stall-head, /charset/NAME and /bytes.
void route(const HttpRequestSeen &req, int fd, int port) {
  // Routes are tried from top to bottom and the first match answers. A target that matches none
  // gets the 404 at the end, which is also what an absolute address sent to a proxy runs into.
  const std::string &t = req.target;
  if (t.rfind("/status/", 0) == 0) {
    int status = std::atoi(t.c_str() + 8);
    return HttpServer::respond(fd, status, "page " + std::to_string(status));
  }
  if (t.rfind("/redirect/", 0) == 0) {
    // atoi stops at the slash: for /redirect/2/302 it gives 2, and the code is what follows the
    // slash found from position 10 on, "302". The chain then runs /redirect/1/302,
    // /redirect/0/302, and the last one lands with 200.
    int left = std::atoi(t.c_str() + 10);
    auto slash = t.find('/', 10);
    std::string code = t.substr(slash + 1);
    if (left == 0)
      return HttpServer::respond(fd, 200, "landed " + req.method);
    // The status code is carried along in the new address, so each hop of a chain redirects with
    // the same code.
    return HttpServer::respond(fd, std::atoi(code.c_str()), "moved",
                               {"Location: /redirect/" + std::to_string(left - 1) + "/" + code});
  }
  if (t == "/to-localhost")
    return HttpServer::respond(fd, 302, "",
                               {"Location: http://localhost:" + std::to_string(port) + "/echo"});
  if (t == "/to-self-absolute")
    return HttpServer::respond(fd, 302, "",
                               {"Location: http://127.0.0.1:" + std::to_string(port) + "/echo"});
  if (t == "/to-echo")
    return HttpServer::respond(fd, 302, "", {"Location: /echo"});
  if (t == "/empty-location")
    return HttpServer::respond(fd, 302, "", {"Location:"});
  if (t == "/to-ftp")
    return HttpServer::respond(fd, 302, "", {"Location: ftp://127.0.0.1/file"});
  if (t == "/dir/page?x") {
    // The first visit has no Referer and is redirected to its own path; the second carries one and
    // gets the page. Without this difference the two would go round until the redirect limit.
    if (req.headers.count("referer"))
      return HttpServer::respond(fd, 200, "top");
    return HttpServer::respond(fd, 302, "", {"Location: #top"});
  }
  if (t == "/to-latin1-path")
    return HttpServer::respond(fd, 302, "", {"Location: /caf\xE9?\xE9"});
  // Backslashes make it an authority, whose host is no IPv4 address and no domain.
  if (t == "/to-bad-host")
    return HttpServer::respond(fd, 302, "kept here", {"Location: \\\\1.2.3.4.5\\x"});
  if (t == "/no-location")
    return HttpServer::respond(fd, 301, "no location here");
  if (t == "/echo") {
    // One line for each field, spelled as it was received. The value is looked up under the
    // lower-case name because that is how the headers map is keyed.
    std::string body;
    for (const auto &name : req.header_names)
      body += name + "=" + req.headers.at([&] {
        std::string l = name;
        for (char &c : l)
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return l;
      }()) + "\n";
    return HttpServer::respond(fd, 200, req.method + "\n" + body);
  }
  if (t == "/stall-body") {
    // Announces 100 bytes and sends 7, so the client has a complete head and goes on waiting for
    // the rest of the body.
    HttpServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
    return stall(fd);
  }
  if (t == "/stall-head")
    return stall(fd);
  // The label is whatever follows the nine characters of "/charset/", and the four body bytes stay
  // the same, so only the label decides how they are decoded.
  if (t.rfind("/charset/", 0) == 0) {
    // Body bytes in the query: a fixed set per case.
    return HttpServer::respond(fd, 200, "\x93\xFA\x96\x7B",
                               {"Content-Type: text/plain; charset=" + t.substr(9)});
  }
  if (t == "/latin1")
    return HttpServer::respond(fd, 200, "caf\xE9 \x80",
                               {"Content-Type: text/html; charset=iso-8859-1"});
  if (t == "/latin1-bare")
    return HttpServer::respond(fd, 200, "caf\xE9", {"Content-Type: text/html"});
  // The length is given because the text contains zero bytes, at which a plain literal would be
  // cut short. The byte order mark FF FE contradicts the shift_jis label on purpose.
  if (t == "/utf16")
    return HttpServer::respond(fd, 200, std::string("\xFF\xFEo\0k\0", 6),
                               {"Content-Type: text/plain; charset=shift_jis"});
  return HttpServer::respond(fd, 404, "not here");
}

// Each test gets a fresh Bench and server, so the list of requests starts empty. The route handler
// asks for the port only when a request comes, because redirects to an absolute address need it.
class MonitorHttp : public ::testing::Test {
protected:
  void SetUp() override { action_world(); }
  // The function itself, with a CA file of the test's, waited for.
  Result<std::string> monitor_with(const actions::MonitorRequest &request,
                                   const std::optional<std::string> &ca_file) {
    // The callback refers to this local promise. That holds because the function does not return
    // after a successful start until the answer is there: get still blocks even when the 30
    // seconds have passed and the expectation has failed.
    std::promise<Result<std::string>> answer;
    auto started = actions::monitor_http(bench.pool.io(), request, ca_file,
                                         [&](Result<std::string> a) { answer.set_value(a); });
    // A request refused at the start returns its error here, without waiting on the promise.
    if (!started)
      return std::move(started).take_error();
    auto future = answer.get_future();
    EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
    return future.get();
  }
  // The address is quoted as JSON, but the method and extra are pasted in as they are. Extra
  // therefore has to begin with a comma and hold complete members, as in ,"timeoutSeconds":2.
  Monitor monitor(const std::string &url, const std::string &method = "GET",
                  const std::string &extra = "") {
    auto a = bench.call("monitor_http", R"({"url":)" + json::quote(url) + R"(,"method":")" +
                                            method + "\"" + extra + "}");
    EXPECT_TRUE(a.ok) << a.text;
    return parse_monitor(a.text);
  }
  Bench bench;
  HttpServer server{[this](const HttpRequestSeen &r, int fd) { route(r, fd, server.port()); }};
};

// Success follows the status: 200 and 299 count, 404 does not. An HTTP error status is still an
// answer, so error stays null and the body is kept.
TEST_F(MonitorHttp, StatusCodesAndBodies) {
  auto m = monitor(server.url("/status/200"));
  EXPECT_TRUE(m.success);
  EXPECT_EQ(m.status, 200u);
  EXPECT_EQ(m.body, "page 200");
  EXPECT_EQ(m.error, std::nullopt);
  m = monitor(server.url("/status/404"));
  EXPECT_FALSE(m.success);
  EXPECT_EQ(m.status, 404u);
  EXPECT_EQ(m.error, std::nullopt);
  EXPECT_EQ(m.body, "page 404");
  m = monitor(server.url("/status/299"));
  EXPECT_TRUE(m.success);
  // The method is given in lower case and reaches the server as HEAD. Its body is empty but
  // present, not null.
  m = monitor(server.url("/status/500"), "head");
  EXPECT_EQ(m.status, 500u);
  EXPECT_EQ(m.body, "");
  EXPECT_EQ(server.requests().back().method, "HEAD");
  // A redirect status without a Location has nowhere to go and is returned as the final answer,
  // body included.
  m = monitor(server.url("/no-location"));
  EXPECT_EQ(m.status, 301u);
  EXPECT_EQ(m.body, "no location here");
}

TEST_F(MonitorHttp, MethodsAndHeaders) {
  auto m = monitor(server.url("/echo"), "get");
  // A copy, and its headers map is not const: reading with [] adds a missing name with an empty
  // value. Absence is therefore checked with count.
  auto seen = server.requests().back();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.headers["accept"], "*/*");
  EXPECT_EQ(seen.headers.count("user-agent"), 0u);
  EXPECT_EQ(seen.headers.count("accept-encoding"), 0u);

  for (auto method : {"post", "PUT", "Delete", "PATCH"}) {
    monitor(server.url("/echo"), method);
    std::string upper = method;
    for (char &c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(server.requests().back().method, upper);
  }
  // Only letter case is forgiven: a space before or after the name makes the method unsupported.
  // The call itself fails then, unlike a network failure, which is a successful call whose reply
  // carries an error.
  for (auto bad : {"OPTIONS", "GET ", " get", "TRACE"}) {
    auto a = bench.call("monitor_http",
                        R"({"url":")" + server.url("/echo") + R"(","method":")" + bad + "\"}");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, "Unsupported HTTP method: " + std::string(bad));
  }

  // A field given by the caller replaces the default of the same name whatever its case. The
  // server must see "accept" as typed and no "Accept" beside it.
  monitor(server.url("/echo"), "GET",
          R"(,"headers":{"accept":"text/plain","X-Empty":"","X-Tab":"a\tb"})");
  seen = server.requests().back();
  EXPECT_EQ(seen.headers["accept"], "text/plain");
  EXPECT_EQ(std::count(seen.header_names.begin(), seen.header_names.end(), "Accept"), 0);
  EXPECT_EQ(seen.headers.count("x-empty"), 1u);
  EXPECT_EQ(seen.headers["x-tab"], "a\tb");

  // Nothing of one request reaches the next.
  actions::MonitorRequest with{server.url("/echo"), "POST",
                               std::map<std::string, std::string>{{"Authorization", "Basic eDp5"}},
                               std::nullopt};
  ASSERT_TRUE(monitor_with(with, std::nullopt));
  ASSERT_TRUE(monitor_with({server.url("/echo"), "GET", std::nullopt, std::nullopt}, std::nullopt));
  seen = server.requests().back();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.headers.count("authorization"), 0u);
  EXPECT_EQ(seen.headers["accept"], "*/*");
  // Nor a HEAD's missing body, a custom method or a redirect's Referer: one request at a time
  // takes the handle the one before gave back.
  for (auto method : {"HEAD", "DELETE"}) {
    // A 307 keeps the method over the redirect, so the handle's last request was a HEAD or DELETE
    // with a Referer; the plain GET that follows must show neither.
    ASSERT_TRUE(monitor_with({server.url("/redirect/1/307"), method, std::nullopt, std::nullopt},
                             std::nullopt));
    ASSERT_EQ(server.requests().back().headers.count("referer"), 1u);
    m = monitor(server.url("/echo"));
    seen = server.requests().back();
    EXPECT_EQ(seen.method, "GET") << "after " << method;
    EXPECT_EQ(seen.headers.count("referer"), 0u) << "after " << method;
    EXPECT_EQ(m.status, 200u);
    EXPECT_TRUE(m.body && !m.body->empty()) << "after " << method;
  }

  auto before = server.requests().size();
  // The JSON escapes become a real CR and LF, which would start a second field on the wire. The
  // request ends in an error without a status, and the unchanged request count below shows that
  // nothing was sent.
  m = monitor(server.url("/echo"), "GET", R"(,"headers":{"X-Bad":"a\r\nInjected: 1"})");
  EXPECT_FALSE(m.success);
  EXPECT_EQ(m.status, std::nullopt);
  ASSERT_TRUE(m.error);
  EXPECT_EQ(m.error->rfind("HTTP request failed: ", 0), 0u);
  m = monitor(server.url("/echo"), "GET", R"(,"headers":{"Bad Name":"x"})");
  EXPECT_TRUE(m.error);
  EXPECT_EQ(server.requests().size(), before) << "a refused request reached the server";

  // A header value that is not a string makes the arguments invalid, so the call fails as a whole
  // instead of giving a reply with an error.
  auto a = bench.call("monitor_http", R"({"url":"x","method":"GET","headers":{"a":1}})");
  EXPECT_FALSE(a.ok);
}

TEST_F(MonitorHttp, RedirectChains) {
  // Nine redirects make ten requests, from /redirect/9 down to /redirect/0, and still land. One
  // more goes over the limit, and the reply then has an error and no status, not the last
  // redirect's 302.
  auto m = monitor(server.url("/redirect/9/302"));
  EXPECT_EQ(m.status, 200u);
  EXPECT_EQ(m.body, "landed GET");
  m = monitor(server.url("/redirect/10/302"));
  EXPECT_FALSE(m.success);
  EXPECT_EQ(m.status, std::nullopt);
  EXPECT_TRUE(m.error);

  struct Case {
    const char *method, *code, *landed;
  };
  // 301 and 302 turn a POST into a GET, and 303 does so for a PUT, while 307 and 308 keep the
  // method. HEAD stays HEAD after a 302, so its landing page has no body.
  const Case cases[] = {{"POST", "302", "landed GET"},      {"POST", "301", "landed GET"},
                        {"PUT", "303", "landed GET"},       {"POST", "307", "landed POST"},
                        {"DELETE", "308", "landed DELETE"}, {"HEAD", "302", ""}};
  for (const auto &c : cases) {
    m = monitor(server.url(std::string("/redirect/1/") + c.code), c.method);
    EXPECT_EQ(m.body, c.landed) << c.method << " " << c.code;
  }
  EXPECT_EQ(server.requests().back().method, "HEAD");

  // The Referer names the previous address.
  monitor(server.url("/redirect/1/302"));
  EXPECT_EQ(server.requests().back().headers["referer"], server.url("/redirect/1/302"));

  // Credentials stay with their host.
  m = monitor(server.url("/to-localhost"), "GET",
              R"(,"headers":{"Authorization":"Bearer t","Cookie":"c=1","X-Keep":"k"})");
  EXPECT_EQ(m.status, 200u);
  auto seen = server.requests().back();
  EXPECT_EQ(seen.target, "/echo");
  EXPECT_EQ(seen.headers.count("authorization"), 0u);
  EXPECT_EQ(seen.headers.count("cookie"), 0u);
  EXPECT_EQ(seen.headers["x-keep"], "k");
  // This redirect is relative, so host and port stay the same and the credentials go along.
  monitor(server.url("/redirect/1/307"), "GET", R"(,"headers":{"Authorization":"Bearer t"})");
  EXPECT_EQ(server.requests().back().headers["authorization"], "Bearer t");

  m = monitor(server.url("/to-ftp"));
  EXPECT_EQ(m.status, std::nullopt);
  EXPECT_TRUE(m.error);
}

TEST_F(MonitorHttp, AddressesThatAreNotHttp) {
  // In turn: no scheme, a scheme other than HTTP, nothing at all, and no host. Each gives an
  // ordinary reply with an error, not a failed call.
  for (auto url : {"system/cpu", "ftp://127.0.0.1/x", "", "http://"}) {
    auto m = monitor(url);
    EXPECT_FALSE(m.success) << url;
    EXPECT_EQ(m.status, std::nullopt) << url;
    ASSERT_TRUE(m.error) << url;
    EXPECT_EQ(m.error->rfind("HTTP request failed: ", 0), 0u);
  }
  // Spaces and line ends around an address are stripped before it is parsed.
  auto m = monitor("  " + server.url("/status/200") + "\n");
  EXPECT_EQ(m.status, 200u);
  // Nobody listens on this port (ours, closed again).
  int port;
  {
    // The server is made only to learn a port number; leaving the block closes it, so the
    // connection below is refused.
    HttpServer gone([](const HttpRequestSeen &, int) {});
    port = gone.port();
  }
  m = monitor("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_TRUE(m.error);
}

TEST_F(MonitorHttp, TimeOuts) {
  // The body never ends: the head's status stands and the latency counts to the head, which
  // came before the time-out.
  auto m = monitor(server.url("/stall-body"), "GET", R"(,"timeoutSeconds":2)");
  EXPECT_EQ(m.status, 200u);
  EXPECT_TRUE(m.success);
  EXPECT_EQ(m.error, std::nullopt);
  EXPECT_EQ(m.body, std::nullopt);
  EXPECT_LT(m.latency, 2000u);

  // No head ever comes: only the time-out ends the exchange.
  m = monitor(server.url("/stall-head"), "GET", R"(,"timeoutSeconds":1)");
  EXPECT_EQ(m.status, std::nullopt);
  EXPECT_TRUE(m.error);
  // A little under the one second asked for, which leaves room for rounding and timer differences.
  EXPECT_GE(m.latency, 900u);

  // Zero does not mean unlimited: this page answers at once, and yet the exchange ends in an
  // error.
  m = monitor(server.url("/status/200"), "GET", R"(,"timeoutSeconds":0)");
  EXPECT_TRUE(m.error);
}

TEST_F(MonitorHttp, BodiesDecodeByTheirCharset) {
  // Read as Shift_JIS, 93 FA and 96 7B are two characters, written here as their UTF-8 bytes.
  EXPECT_EQ(monitor(server.url("/charset/Shift_JIS")).body, "\xE6\x97\xA5\xE6\x9C\xAC");
  // An unknown label falls back to UTF-8. There 93, FA and 96 are each invalid and become U+FFFD,
  // while 7B is a plain brace.
  EXPECT_EQ(monitor(server.url("/charset/no-such-label")).body,
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD{");
  // The Web's iso-8859-1 is really windows-1252, so the byte 80 becomes the euro sign, not a
  // control character.
  EXPECT_EQ(monitor(server.url("/latin1")).body, "caf\xC3\xA9 \xE2\x82\xAC");
  // Without a charset the body is read as UTF-8, where a lone E9 at the end is an unfinished
  // sequence and gives one U+FFFD.
  EXPECT_EQ(monitor(server.url("/latin1-bare")).body, "caf\xEF\xBF\xBD");
  // The byte order mark wins over the charset in the header.
  EXPECT_EQ(monitor(server.url("/utf16")).body, "ok");
}

// A real TLS server: openssl s_server with a certificate made for this test.
TEST_F(MonitorHttp, TlsIsVerifiedAgainstTheGivenCertificate) {
  auto dir = action_world().root.path() / "tls";
  fs::create_directories(dir);
  // The address in the test is an IP, so the certificate names it as an IP in subjectAltName,
  // where a client looks for it. It signs itself and can thus serve as its own CA file.
  std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                     "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                     (dir / "key.pem").string() + " -out " + (dir / "cert.pem").string() +
                     " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  int port;
  {
    HttpServer probe([](const HttpRequestSeen &, int) {});
    port = probe.port();
  }
  // The child becomes openssl. If that cannot be started, _exit leaves at once without running the
  // test program's exit handlers or flushing its buffers a second time.
  pid_t pid = fork();
  if (pid == 0) {
    execlp("openssl", "openssl", "s_server", "-accept",
           ("127.0.0.1:" + std::to_string(port)).c_str(), "-cert", (dir / "cert.pem").c_str(),
           "-key", (dir / "key.pem").c_str(), "-www", "-quiet", nullptr);
    _exit(127);
  }
  std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
  actions::MonitorRequest request{url, "GET", std::nullopt, 5};
  // Asked until the server listens.
  std::string answer;
  // Until openssl listens, each attempt is refused and gives a reply with an error, so the loop
  // asks again. The last reply is kept in answer for the checks below.
  eventually(
      [&] {
        answer = *monitor_with(request, (dir / "cert.pem").string());
        return answer.find("\"statusCode\":200") != std::string::npos;
      },
      60s);
  auto trusted = parse_monitor(answer);
  EXPECT_EQ(trusted.status, 200u) << answer;
  EXPECT_TRUE(trusted.success);
  // The system store does not know the test's certificate.
  auto untrusted = parse_monitor(*monitor_with(request, std::nullopt));
  EXPECT_EQ(untrusted.status, std::nullopt);
  EXPECT_TRUE(untrusted.error);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// The io_context keeps its HTTP client while it lives; once the pool is gone every descriptor the
// requests used must be closed.
TEST_F(MonitorHttp, ManyRequestsLeaveNoDescriptorBehind) {
  // Taken while the fixture's own Bench and server are already open, so only what the inner Bench
  // adds has to go away again.
  auto fds = open_descriptor_count();
  {
    Bench own;
    for (int i = 0; i < 40; ++i) {
      // Even rounds take a single 404, odd ones a chain of two redirects, so both ways of ending a
      // request are covered.
      auto url = json::quote(server.url(i % 2 ? "/redirect/2/302" : "/status/404"));
      ASSERT_TRUE(own.call("monitor_http", R"({"url":)" + url + R"(,"method":"GET"})").ok);
    }
  }
  // The server's side of each connection closes on its own thread.
  EXPECT_TRUE(eventually([&] { return open_descriptor_count() == fds; }))
      << open_descriptor_count() << " descriptors, " << fds << " before";
}

} // namespace

namespace {

TEST_F(MonitorHttp, UserInformationBecomesBasicAuthorizationAndProxiesComeFromTheEnvironment) {
  // Asked for again and again, as a monitor is, the address keeps its user information.
  for (int round = 0; round < 3; ++round) {
    // The value expected below is the Base64 form of user:pw.
    auto again = monitor("http://user:pw@127.0.0.1:" + std::to_string(server.port()) + "/echo");
    EXPECT_EQ(again.status, 200u);
    EXPECT_EQ(server.requests().back().headers["authorization"], "Basic dXNlcjpwdw==") << round;
  }
  auto m = monitor("http://127.0.0.1:" + std::to_string(server.port()) + "/echo");
  EXPECT_EQ(server.requests().back().headers.count("authorization"), 0u);

  // The test server plays the proxy: it sees the absolute address of a host that does not exist.
  setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
  // Names under .invalid never resolve, so an answer can only come through the proxy.
  m = monitor("http://tessaline-proxied.invalid/status/204");
  // The variable belongs to the whole process; left set, it would send later tests' requests
  // through this server's port.
  unsetenv("http_proxy");
  EXPECT_EQ(m.status, 404u);
  EXPECT_EQ(server.requests().back().target, "http://tessaline-proxied.invalid/status/204");
}

} // namespace

namespace {

// The user information becomes an Authorization field of the request, so it follows the rules of
// one: kept while host and port stay, whether the Location is relative or absolute.
TEST_F(MonitorHttp, BasicAuthorizationFromTheAddressStaysWithItsHost) {
  struct Case {
    const char *user_info, *path;
    std::optional<std::string> authorization;
  };
  const Case cases[] = {
      {"user:pw", "/echo", "Basic dXNlcjpwdw=="},
      {"user:pw", "/to-echo", "Basic dXNlcjpwdw=="},
      {"user:pw", "/to-self-absolute", "Basic dXNlcjpwdw=="},
      {"us%40er:p%3Aw", "/to-self-absolute", "Basic dXNAZXI6cDp3"},
      {"user", "/echo", "Basic dXNlcjo="},
      {"user:p%40ss", "/echo", "Basic dXNlcjpwQHNz"},
      {"user:pw", "/to-localhost", std::nullopt},
  };
  for (const auto &c : cases) {
    auto m = monitor("http://" + std::string(c.user_info) +
                     "@127.0.0.1:" + std::to_string(server.port()) + c.path);
    EXPECT_EQ(m.status, 200u) << c.path;
    auto seen = server.requests().back();
    // Every path ends at /echo, directly or after one redirect, so the last request is the one
    // after any redirect.
    EXPECT_EQ(seen.target, "/echo");
    auto found = seen.headers.find("authorization");
    EXPECT_EQ(found == seen.headers.end() ? std::nullopt : std::optional(found->second),
              c.authorization)
        << c.user_info << " " << c.path;
  }
}

// An empty Location names the current address itself: the request goes round until the
// redirect limit ends it.
TEST_F(MonitorHttp, AnEmptyLocationLoopsBackToTheSameAddress) {
  auto before = server.requests().size();
  auto m = monitor(server.url("/empty-location"));
  EXPECT_FALSE(m.success);
  EXPECT_EQ(m.status, std::nullopt);
  ASSERT_TRUE(m.error);
  EXPECT_NE(m.error->find("redirect"), std::string::npos) << *m.error;
  auto seen = server.requests();
  // The first request and nine redirects; the tenth redirect is refused, the same limit that
  // /redirect/10 runs into.
  ASSERT_EQ(seen.size() - before, 10u);
  for (auto i = before; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].target, "/empty-location");
}

} // namespace

namespace {

// The address and every Location are parsed and resolved by the URL Standard, and what it
// serialises is what the server gets.
TEST_F(MonitorHttp, AddressesAndRedirectsFollowTheUrlStandard) {
  std::string port = std::to_string(server.port());
  // A Location that is only a fragment names the same path and query.
  auto before = server.requests().size();
  auto m = monitor(server.url("/dir/page?x"));
  EXPECT_EQ(m.status, 200u);
  EXPECT_EQ(m.body, "top");
  auto seen = server.requests();
  ASSERT_EQ(seen.size() - before, 2u);
  EXPECT_EQ(seen[before].target, "/dir/page?x");
  // The fragment is never sent, so both requests have the same target and only the Referer tells
  // them apart.
  EXPECT_EQ(seen[before + 1].target, "/dir/page?x");
  EXPECT_EQ(seen[before + 1].headers["referer"], server.url("/dir/page?x"));

  struct Case {
    std::string typed, target;
  };
  // The escaped dots %2e%2E count as .. and remove "a b"; backslashes act as slashes; missing
  // slashes after http: are supplied; tabs and line ends vanish; 0x7f.1 is 127.0.0.1. Typed text
  // is percent-encoded from its UTF-8 bytes, while the raw byte E9 in a Location stays that one
  // byte, %E9.
  const Case cases[] = {
      {"http://127.0.0.1:" + port + "/a b/%2e%2E/c?q=a b#f", "/c?q=a%20b"},
      {"HTTP:\\\\127.0.0.1:" + port + "\\a\\.\\b", "/a/b"},
      {"http:127.0.0.1:" + port + "/x", "/x"},
      {"http://12\t7.0.0.1:" + port + "/\ncaf\xC3\xA9?\xC3\xA9=1", "/caf%C3%A9?%C3%A9=1"},
      {"http://0x7f.1:" + port + "/n", "/n"},
      {server.url("/to-latin1-path"), "/caf%E9?%E9"},
  };
  for (const auto &c : cases) {
    m = monitor(c.typed);
    // Any status will do, since most of these targets match no route and get a 404; what counts is
    // the target that arrived.
    EXPECT_TRUE(m.status) << c.typed << ": " << m.error.value_or("");
    seen = server.requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().target, c.target) << c.typed;
    EXPECT_EQ(seen.back().headers["host"], "127.0.0.1:" + port) << c.typed;
  }

  // A Location the Standard cannot parse leaves the redirect as the final answer; one of another
  // scheme fails the request.
  before = server.requests().size();
  m = monitor(server.url("/to-bad-host"));
  EXPECT_EQ(m.status, 302u);
  EXPECT_EQ(m.body, "kept here");
  EXPECT_EQ(server.requests().size() - before, 1u);
  m = monitor(server.url("/to-ftp"));
  EXPECT_EQ(m.status, std::nullopt);
  EXPECT_TRUE(m.error);
}

} // namespace
