#include "widget-host/screen/HttpServer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/LoopbackHttp.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testsupport::EventStreamReader;
using testsupport::LoopbackConnection;
using testsupport::statusOf;

class HttpServerTest : public ::testing::Test {
 protected:
  void start(std::chrono::milliseconds requestTimeLimit = 5000ms) {
    HttpServer::Options options;
    options.requestTimeLimit = requestTimeLimit;
    options.refused = [this](std::string_view reason) {
      std::lock_guard lock(mutex_);
      refusals_.emplace_back(reason);
    };
    std::string error;
    server_ = HttpServer::listen("127.0.0.1", 0, options, error);
    ASSERT_TRUE(server_) << error;
    authority_ = "127.0.0.1:" + std::to_string(server_->port());
    serving_ = std::jthread([this](std::stop_token stop) {
      const HttpServer::Handler handler = [this](const HttpRequest& request) {
        std::lock_guard lock(mutex_);
        handled_.push_back(request);
        return HttpResponse{200, "text/plain", "ok\n"};
      };
      while (!stop.stop_requested()) server_->serveFor(20, handler);
    });
  }
  void TearDown() override {
    serving_ = {};
    server_.reset();
  }

  // One request with the given header lines, answered in full.
  std::string request(const std::string& method, const std::string& target,
                      const std::string& headers) {
    LoopbackConnection connection(server_->port());
    EXPECT_TRUE(connection.connected());
    connection.send(method + " " + target + " HTTP/1.1\r\n" + headers +
                    "Connection: close\r\n\r\n");
    return connection.readToEnd();
  }
  std::string ownHost() const { return "Host: " + authority_ + "\r\n"; }
  std::string ownOrigin() const { return "Origin: http://" + authority_ + "\r\n"; }
  std::string secretCookie(const std::string& secret) const {
    return "Cookie: " + server_->guard().cookieName() + "=" + secret + "\r\n";
  }
  std::vector<HttpRequest> handled() {
    std::lock_guard lock(mutex_);
    return handled_;
  }
  std::vector<std::string> refusals() {
    std::lock_guard lock(mutex_);
    return refusals_;
  }

  std::unique_ptr<HttpServer> server_;
  std::string authority_;
  std::mutex mutex_;
  std::vector<HttpRequest> handled_;
  std::vector<std::string> refusals_;
  std::jthread serving_;
};

TEST_F(HttpServerTest, AStateChangeNeedsItsOwnHostItsOwnPageAndThisRunsSecret) {
  start();
  const std::string secret = server_->guard().secret();
  const std::string port = std::to_string(server_->port());
  // Each marker is what a refusal must not echo into the log.
  const std::string rebound = "Host: rebound.marker-host.example:" + port + "\r\n";
  const std::string otherSite = "Origin: http://marker-origin.example\r\n";
  const std::string target = "/marker-path";
  struct Case {
    const char* what;
    std::string method, target, headers;
  };
  const std::vector<Case> refused{
      {"no secret: another local user who can reach the port", "POST", target,
       ownHost() + ownOrigin()},
      {"a guessed secret", "POST", target,
       ownHost() + ownOrigin() + secretCookie(std::string(secret.size(), '0'))},
      {"the secret in the address but not in the cookie", "POST", target + "?token=" + secret,
       ownHost() + ownOrigin()},
      {"another site's page, whose request carries the cookie", "POST", target,
       ownHost() + otherSite + secretCookie(secret)},
      {"an opaque origin", "POST", target, ownHost() + "Origin: null\r\n" + secretCookie(secret)},
      {"no origin", "POST", target, ownHost() + secretCookie(secret)},
      {"a rebound DNS name", "POST", target,
       rebound + "Origin: http://rebound.marker-host.example:" + port + "\r\n" +
           secretCookie(secret)},
      {"the right address on another port", "POST", target,
       "Host: 127.0.0.1:1\r\nOrigin: http://127.0.0.1:1\r\n" + secretCookie(secret)},
      {"no Host", "POST", target, ownOrigin() + secretCookie(secret)},
      {"another method without the secret", "PUT", target, ownHost() + ownOrigin()},
      {"a read by a rebound DNS name", "GET", target, rebound},
  };
  for (const auto& attempt : refused) {
    EXPECT_EQ(statusOf(request(attempt.method, attempt.target, attempt.headers)), 403)
        << attempt.what;
  }
  EXPECT_TRUE(handled().empty()) << "a refused request reached the handler";
  const auto log = refusals();
  EXPECT_EQ(log.size(), refused.size());
  for (const auto& line : log) {
    for (const std::string& echoed : {std::string("marker"), secret}) {
      EXPECT_EQ(line.find(echoed), std::string::npos)
          << "the refusal log echoes the request: " << line;
    }
  }

  // The same request with the secret, from the page's own origin, is performed, by "localhost" too.
  EXPECT_EQ(statusOf(request("POST", "/tap-control?index=0",
                             ownHost() + ownOrigin() + secretCookie(secret))),
            200);
  EXPECT_EQ(statusOf(request("POST", "/tap-control?index=0",
                             "Host: localhost:" + port + "\r\nOrigin: http://localhost:" + port +
                                 "\r\n" + secretCookie(secret))),
            200);
  ASSERT_EQ(handled().size(), 2u);
  EXPECT_EQ(handled()[0].path, "/tap-control");
  EXPECT_EQ(handled()[0].query.at("index"), "0");
}

TEST_F(HttpServerTest, TheFirstVisitWithTheSecretKeepsItInAStrictHttpOnlyCookie) {
  start();
  const std::string secret = server_->guard().secret();
  const std::string address = server_->addressWithSecret();
  ASSERT_EQ(address, "http://" + authority_ + "/?token=" + secret);

  const std::string visit = request("GET", "/?token=" + secret, ownHost());
  EXPECT_EQ(statusOf(visit), 200);
  EXPECT_NE(visit.find("Set-Cookie: " + server_->guard().cookieName() + "=" + secret +
                       "; Path=/; HttpOnly; SameSite=Strict\r\n"),
            std::string::npos)
      << visit;
  ASSERT_EQ(handled().size(), 1u);
  EXPECT_EQ(handled()[0].query.count("token"), 0u) << "the handler never sees the secret";

  // A plain read needs no secret and sets no cookie; an address from another run is refused.
  const std::string read = request("GET", "/state", ownHost());
  EXPECT_EQ(statusOf(read), 200);
  EXPECT_EQ(read.find("Set-Cookie"), std::string::npos);
  EXPECT_EQ(statusOf(request("GET", "/?token=" + std::string(secret.size(), 'f'), ownHost())), 403);
}

TEST_F(HttpServerTest, IdleAndSlowClientsLeaveStateAnsweringWithin200Milliseconds) {
  start();
  std::vector<std::unique_ptr<LoopbackConnection>> idle;
  for (int i = 0; i < 50; ++i)
    idle.push_back(std::make_unique<LoopbackConnection>(server_->port()));
  std::atomic<bool> done = false;
  std::vector<std::jthread> slowloris;
  for (int i = 0; i < 5; ++i) {
    slowloris.emplace_back([this, &done] {
      LoopbackConnection connection(server_->port());
      const std::string request = "GET /state HTTP/1.1\r\n" + ownHost() + "X-Padding: ";
      for (std::size_t sent = 0; !done; ++sent) {
        connection.send(std::string(1, sent < request.size() ? request[sent] : 'a'));
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  std::this_thread::sleep_for(100ms);
  for (int i = 0; i < 10; ++i) {
    const auto asked = Clock::now();
    EXPECT_EQ(statusOf(request("GET", "/state", ownHost())), 200);
    EXPECT_LT(Clock::now() - asked, 200ms);
  }
  done = true;
}

TEST_F(HttpServerTest, ARequestMustArriveWholeWithinItsTimeLimitHoweverSlowlyItDrips) {
  start(300ms);
  LoopbackConnection drip(server_->port());
  const auto began = Clock::now();
  const std::string request = "GET /state HTTP/1.1\r\n" + ownHost() + "X-Padding: ";
  bool cut = false;
  // Each byte comes well within any per-read timeout; the request as a whole does not.
  for (std::size_t sent = 0; Clock::now() - began < 3s; ++sent) {
    if (!drip.send(std::string(1, sent < request.size() ? request[sent] : 'a'))) {
      cut = true;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(cut) << "the server kept a request open that dripped for 3 s";
  EXPECT_TRUE(handled().empty());

  // A request that is sent at once still comes through.
  EXPECT_EQ(statusOf(this->request("GET", "/state", ownHost())), 200);
}

TEST(HttpServerEventStreamTest, AStreamGetsItsFirstEventsThenEachBroadcastUntilItsReaderLeaves) {
  std::string error;
  auto server = HttpServer::listen("127.0.0.1", 0, HttpServer::Options{}, error);
  ASSERT_TRUE(server) << error;
  const HttpServer::Handler handler = [](const HttpRequest&) {
    return HttpResponse{200, "text/event-stream", "event: state\ndata: 1\n\n", true};
  };
  // Serves until `done` holds, for at most five seconds.
  const auto serveUntil = [&](const std::function<bool()>& done) {
    const auto end = Clock::now() + 5s;
    while (!done() && Clock::now() < end) server->serveFor(10, handler);
    return done();
  };
  EventStreamReader first(server->port());
  ASSERT_TRUE(serveUntil([&] { return first.has("data: 1\n\n"); }));
  EXPECT_TRUE(serveUntil([&] { return server->eventStreamCount() == 1; }));
  // Quiet streams are suspended: a broadcast wakes each one.
  for (int event = 2; event <= 4; ++event) {
    SCOPED_TRACE(event);
    server->serveFor(30, handler);
    server->broadcast("event: state\ndata: " + std::to_string(event) + "\n\n");
    EXPECT_TRUE(serveUntil([&] { return first.has("data: " + std::to_string(event) + "\n\n"); }));
  }

  EventStreamReader second(server->port());
  ASSERT_TRUE(serveUntil([&] { return server->eventStreamCount() == 2; }));
  // A reader that left is dropped once the next broadcast finds it gone.
  first.hangUp();
  EXPECT_TRUE(serveUntil([&] {
    server->broadcast(": still there?\n\n");
    return server->eventStreamCount() == 1;
  }));
  // A server stopped with a stream open ends it, and does not wait for it.
  server.reset();
  const auto end = Clock::now() + 5s;
  while (!second.ended() && Clock::now() < end) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(second.ended());
}

TEST(HttpServerAnswerLaterTest, ARequestAnsweredLaterHoldsUpNoOtherAndGetsItsOwnAnswer) {
  std::string error;
  auto server = HttpServer::listen("127.0.0.1", 0, HttpServer::Options{}, error);
  ASSERT_TRUE(server) << error;
  std::vector<std::uint64_t> waiting;
  const HttpServer::Handler handler = [&waiting](const HttpRequest& request) {
    if (request.path != "/slow") return HttpResponse{200, "text/plain", "quick\n"};
    waiting.push_back(request.id);
    HttpResponse later;
    later.answeredLater = true;
    return later;
  };
  const auto serveUntil = [&](const std::function<bool()>& done) {
    const auto end = Clock::now() + 5s;
    while (!done() && Clock::now() < end) server->serveFor(10, handler);
    return done();
  };
  // Each client on a thread of its own, its whole response kept.
  const auto ask = [port = server->port()](const std::string& path, std::atomic<bool>& answered,
                                           std::string& response) {
    return std::jthread([port, path, &answered, &response] {
      LoopbackConnection connection(port);
      connection.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nConnection: close\r\n\r\n");
      response = connection.readToEnd();
      answered = true;
    });
  };
  std::atomic<bool> slowAnswered = false, quickAnswered = false;
  std::string slow, quick;
  auto slowClient = ask("/slow", slowAnswered, slow);
  ASSERT_TRUE(serveUntil([&] { return waiting.size() == 1; }));
  auto quickClient = ask("/quick", quickAnswered, quick);
  ASSERT_TRUE(serveUntil([&] { return quickAnswered.load(); })) << "held up by the slow one";
  EXPECT_NE(quick.find("quick"), std::string::npos) << quick;
  EXPECT_FALSE(slowAnswered);

  server->answer(waiting.front() + 1000, HttpResponse{500, "text/plain", "not this one\n"});
  server->answer(waiting.front(), HttpResponse{202, "text/plain", "at last\n"});
  ASSERT_TRUE(serveUntil([&] { return slowAnswered.load(); }));
  EXPECT_EQ(statusOf(slow), 202);
  EXPECT_NE(slow.find("at last"), std::string::npos) << slow;

  // A server stopped while a request waits answers it, and does not wait for it.
  std::atomic<bool> leftAnswered = false;
  std::string left;
  auto leftClient = ask("/slow", leftAnswered, left);
  ASSERT_TRUE(serveUntil([&] { return waiting.size() == 2; }));
  server.reset();
  leftClient.join();
  EXPECT_EQ(statusOf(left), 503);
}

TEST(ListenAddressTest, AHostHeaderNamesTheAddressOnlyInOneOfItsOwnForms) {
  struct Case {
    const char* bound;
    const char* host;
    bool named;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1:8390", true},
      {"127.0.0.1", "localhost:8390", true},
      {"127.0.0.1", "LocalHost:8390", true},
      {"127.0.0.1", "127.0.0.1", false},
      {"127.0.0.1", "127.0.0.1:8391", false},
      {"127.0.0.1", "127.0.0.2:8390", false},
      {"127.0.0.1", "127.1:8390", false},
      {"127.0.0.1", "evil.example:8390", false},
      {"127.0.0.1", "127.0.0.1.evil.example:8390", false},
      {"127.0.0.1", "127.0.0.1:8390:8390", false},
      {"127.0.0.1", "[::1]:8390", false},
      {"127.0.0.1", "", false},
      {"::1", "[::1]:8390", true},
      {"::1", "[0:0:0:0:0:0:0:1]:8390", true},
      {"::1", "localhost:8390", true},
      {"::1", "::1:8390", false},
      {"::1", "127.0.0.1:8390", false},
      {"::1", "[::1:8390", false},
      {"192.168.7.5", "192.168.7.5:8390", true},
      {"192.168.7.5", "localhost:8390", false},
      {"0.0.0.0", "10.1.2.3:8390", true},
      {"0.0.0.0", "localhost:8390", true},
      {"0.0.0.0", "evil.example:8390", false},
  };
  for (const auto& c : cases) {
    const auto address = ListenAddress::parse(c.bound, 8390);
    ASSERT_TRUE(address) << c.bound;
    EXPECT_EQ(address->isNamedBy(c.host), c.named) << c.bound << " named by \"" << c.host << "\"";
  }
  EXPECT_EQ(ListenAddress::parse("::1", 8390)->authority(), "[::1]:8390");
  EXPECT_FALSE(ListenAddress::parse("localhost", 8390))
      << "a name could be rebound; only literals are bound";
}

TEST(RunSecretTest, EachRunHasItsOwnUnguessableSecret) {
  const std::string first = makeRunSecret();
  EXPECT_EQ(first.size(), 64u);
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](char c) { return std::isxdigit(c); }));
  EXPECT_NE(first, makeRunSecret());
}

}  // namespace
}  // namespace platform
