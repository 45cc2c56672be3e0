/*
 * Talks to an HttpServer over real loopback sockets and checks which requests are served, which
 * are refused, how soon a connection is cut and what event streams receive. The fixture's tests
 * call start() first, which serves on a background thread while the test acts as the client; what
 * the callbacks record is shared under one mutex. The stream and late-answer tests drive the
 * server from the test's own thread through serveWhileNot, so nothing is served between those
 * calls. The two tests at the end need no server: they check how a Host header is matched to a
 * bound address and what a secret looks like.
 */
#include "widget-host/screen/HttpServer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttp.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testsupport::EventStreamReader;
using testsupport::LoopbackConnection;
using testsupport::statusOf;

// A test calls start() before any other helper, because the port, authority_ and secret_ exist
// from then on. Handler and refusal callbacks leave their records in vectors that the test reads
// back through copying accessors.
class HttpServerTest : public ::testing::Test {
 protected:
  // The time limit applies to a whole request. Each entry of largerBodies gives a path its own
  // body bound in bytes; with the default empty map no path has one.
  void start(std::chrono::milliseconds requestTimeLimit = 5000ms,
             std::map<std::string, std::size_t, std::less<>> largerBodies = {}) {
    HttpServer::Options options;
    options.requestTimeLimit = requestTimeLimit;
    options.largerBodies = std::move(largerBodies);
    // One report can stand for many refusals, so lines and refusals are counted apart: a report
    // with alsoRefused at 41 adds one string to refusals_ but 42 to refusalCount_.
    options.refused = [this](std::string_view reason, std::uint64_t alsoRefused) {
      std::lock_guard lock(mutex_);
      refusals_.emplace_back(reason);
      refusalCount_ += 1 + alsoRefused;
    };
    std::string error;
    // Port 0 lets the system choose a free port, so the authority has to be built afterwards from
    // port(), and test processes running side by side do not collide.
    server_ = HttpServer::listen("127.0.0.1", 0, options, error);
    ASSERT_TRUE(server_) << error;
    authority_ = "127.0.0.1:" + std::to_string(server_->port());
    secret_ = server_->guard().secret();
    // The stop token is looked at between calls of serveFor, so each call has to be short for
    // TearDown to finish promptly. The handler stores a copy of each request, which lets a test
    // inspect it after the response has gone.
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
    // Assigning an empty jthread asks the old one to stop and joins it. This must come before the
    // reset below, or the loop could still be inside serveFor on a destroyed server.
    serving_ = {};
    server_.reset();
  }

  // One request with the given header lines, answered in full. The client does not ask for the
  // connection to close: a refusal must close it itself.
  std::string request(const std::string& method, const std::string& target,
                      const std::string& headers, const std::string& body = "") {
    // The caller supplies complete header lines, each with its own line end, and a Content-Length
    // if there is a body; nothing is added here but the request line and the blank line. A request
    // whose headers claim more than the body holds can thus be sent on purpose.
    LoopbackConnection connection(server_->port());
    EXPECT_TRUE(connection.connected());
    connection.send(method + " " + target + " HTTP/1.1\r\n" + headers + "\r\n" + body);
    return connection.readToEnd();
  }
  std::string ownHost() const { return "Host: " + authority_ + "\r\n"; }
  std::string ownOrigin() const { return "Origin: http://" + authority_ + "\r\n"; }
  std::string secret() const { return testsupport::secretHeader(secret_); }
  // Needed by each request that is expected to be served through request(): the client reads until
  // the connection ends, so without this header it would sit waiting on a connection kept open for
  // more requests.
  static constexpr const char* kClose = "Connection: close\r\n";
  // Returns a copy taken under the lock, so the caller can go through it while the serving thread
  // adds more.
  std::vector<HttpRequest> handled() {
    std::lock_guard lock(mutex_);
    return handled_;
  }
  std::vector<std::string> refusals() {
    std::lock_guard lock(mutex_);
    return refusals_;
  }
  std::uint64_t refusalCount() {
    std::lock_guard lock(mutex_);
    return refusalCount_;
  }

  std::unique_ptr<HttpServer> server_;
  std::string authority_;
  std::string secret_;
  // Guards handled_, refusals_ and refusalCount_, which the server's callbacks write while the
  // test reads them.
  std::mutex mutex_;
  std::vector<HttpRequest> handled_;
  std::vector<std::string> refusals_;
  std::uint64_t refusalCount_ = 0;
  // Declared last so that it is destroyed first: its destructor joins the thread before the mutex,
  // the vectors and the server that the thread uses go away.
  std::jthread serving_;
};

TEST_F(HttpServerTest, EveryRequestNeedsItsOwnHostAndThisRunsSecretAndIsRefusedAtOnce) {
  start();
  const std::string port = std::to_string(server_->port());
  // Each marker is what a refusal must not echo into the log.
  const std::string rebound = "Host: rebound.marker-host.example:" + port + "\r\n";
  const std::string otherSite = "Origin: http://marker-origin.example\r\n";
  // As long as the real secret, so the refusal has to come from the content and not from the
  // length.
  const std::string guessed = testsupport::secretHeader(std::string(secret_.size(), '0'));
  struct Case {
    const char* what;
    std::string method, target, headers, body;
  };
  // Many cases are right in all but one respect, which pins the refusal on that check: "no Host"
  // carries the real secret, and "a tap with no origin" has both Host and secret. The last case
  // announces 60000 bytes and sends 100, so a server that waited for the body before refusing
  // would miss the two-second bound below.
  const std::vector<Case> refused{
      {"a read of the state by another local user", "GET", "/state", ownHost()},
      {"an event stream without the secret", "GET", "/events", ownHost()},
      {"a picture without the secret", "GET", "/widget.png?family=systemSmall", ownHost()},
      {"a tap without the secret", "POST", "/marker-path", ownHost() + ownOrigin()},
      {"a guessed secret", "GET", "/state", ownHost() + guessed},
      {"the secret in a cookie, which every port of the host is sent", "GET", "/state",
       ownHost() + "Cookie: melodrift-secret-" + port + "=" + secret_ + "\r\n"},
      {"the secret in the address of anything but the page", "GET", "/state?token=" + secret_,
       ownHost()},
      {"the secret in the address of a tap", "POST", "/tap?token=" + secret_,
       ownHost() + ownOrigin()},
      {"the page with a guessed secret", "GET", "/?token=" + std::string(secret_.size(), 'f'),
       ownHost()},
      {"the page without one", "GET", "/", ownHost()},
      {"another site's page, which cannot have the secret but tries", "POST", "/marker-path",
       ownHost() + otherSite + secret()},
      {"an opaque origin", "POST", "/marker-path", ownHost() + "Origin: null\r\n" + secret()},
      {"a tap with no origin", "POST", "/marker-path", ownHost() + secret()},
      {"a rebound DNS name", "GET", "/state", rebound + secret()},
      {"the right address on another port", "GET", "/state", "Host: 127.0.0.1:1\r\n" + secret()},
      {"no Host", "GET", "/state", secret()},
      {"a large body never read", "POST", "/marker-path",
       ownHost() + ownOrigin() + "Content-Length: 60000\r\n", std::string(100, 'x')},
  };
  for (const auto& attempt : refused) {
    const auto asked = Clock::now();
    const std::string answer =
        request(attempt.method, attempt.target, attempt.headers, attempt.body);
    EXPECT_EQ(statusOf(answer), 403) << attempt.what;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << attempt.what;
    // The connection was closed by the server: the read did not wait for its five seconds.
    EXPECT_LT(Clock::now() - asked, 2s) << attempt.what;
  }
  EXPECT_TRUE(handled().empty()) << "a refused request reached the handler";
  for (const auto& line : refusals()) {
    // The secret is looked for as well, since several refused requests carry the real one in a
    // cookie, an address or a header.
    for (const std::string& echoed : {std::string("marker"), secret_}) {
      EXPECT_EQ(line.find(echoed), std::string::npos)
          << "the refusal log echoes the request: " << line;
    }
  }

  // With the secret in its header, from its own page for a tap, each is served, by "localhost"
  // too; the page alone is opened with the secret in its address, and no cookie is set.
  const std::string page = request("GET", "/?token=" + secret_, ownHost() + kClose);
  EXPECT_EQ(statusOf(page), 200) << page;
  EXPECT_EQ(page.find("Set-Cookie"), std::string::npos) << page;
  EXPECT_NE(page.find("Referrer-Policy: no-referrer"), std::string::npos) << page;
  EXPECT_EQ(statusOf(request("GET", "/state", ownHost() + secret() + kClose)), 200);
  EXPECT_EQ(statusOf(request("POST", "/tap-control?index=0",
                             ownHost() + ownOrigin() + secret() + kClose)),
            200);
  EXPECT_EQ(statusOf(request("POST", "/tap-control?index=0",
                             "Host: localhost:" + port + "\r\nOrigin: http://localhost:" + port +
                                 "\r\n" + secret() + kClose)),
            200);
  // The four are the page, the state and two taps, in the order sent, so index 0 is the page and
  // index 2 the first tap. One more would mean that a refused request had got through.
  ASSERT_EQ(handled().size(), 4u);
  EXPECT_EQ(handled()[0].path, "/");
  EXPECT_EQ(handled()[0].query.count("token"), 0u) << "the handler never sees the secret";
  EXPECT_EQ(handled()[2].path, "/tap-control");
  EXPECT_EQ(handled()[2].query.at("index"), "0");
}

TEST_F(HttpServerTest, RefusalsAreLoggedAtMostOnceASecondWithACountOfTheRest) {
  start();
  constexpr int kThreads = 4;
  constexpr int kEach = 5000;
  const auto began = Clock::now();
  {
    // The inner block ends by destroying this vector, which joins the threads, so the time taken
    // after it spans the whole flood of 4 × 5000 = 20000 requests.
    std::vector<std::jthread> flood;
    for (int t = 0; t < kThreads; ++t) {
      flood.emplace_back([this] {
        for (int i = 0; i < kEach; ++i) {
          LoopbackConnection connection(server_->port());
          connection.send("GET /state HTTP/1.1\r\n" + ownHost() + "\r\n");
          connection.readToEnd();
        }
      });
    }
  }
  const auto seconds = std::chrono::duration<double>(Clock::now() - began).count();
  // The last second's refusals are logged once it is over.
  EXPECT_TRUE(testsupport::eventually([&] { return refusalCount() == kThreads * kEach; }, 3s))
      << refusalCount();
  // The elapsed time is cut to whole seconds, and the 3 leaves room for the part second, the first
  // line and the late summary: a flood of 2.7 s may log at most 2 + 3 = 5 lines. The exact count
  // awaited above shows that refusals left out of the log are still counted.
  EXPECT_LE(refusals().size(), static_cast<std::size_t>(seconds) + 3) << "in " << seconds << " s";
  EXPECT_TRUE(handled().empty());
}

TEST_F(HttpServerTest,
       AFloodOfConnectionsWithoutTheSecretLeavesStateAnsweringWithin200Milliseconds) {
  start();
  std::atomic<bool> done = false;
  std::atomic<int> reconnects = 0;
  // Another local user: 600 connections, idle, dripping headers or asking for event streams, each
  // opened again as soon as the server cuts it.
  std::vector<std::jthread> flood;
  // The remainder of t by 3 picks the behaviour: threads 0 and 3 hold idle connections, 1 and 4
  // drip headers, 2 and 5 ask for event streams. With 100 connections a thread, that makes 200 of
  // each kind.
  for (int t = 0; t < 6; ++t) {
    flood.emplace_back([this, t, &done, &reconnects] {
      std::vector<std::unique_ptr<LoopbackConnection>> held(100);
      const auto open = [&](std::size_t i) {
        held[i] = std::make_unique<LoopbackConnection>(server_->port());
        // The header line is left open, so each "a" sent later lengthens its value and the headers
        // never come to an end.
        if (t % 3 == 1) held[i]->send("GET /state HTTP/1.1\r\n" + ownHost() + "X-Pad: ");
        if (t % 3 == 2) held[i]->send("GET /events HTTP/1.1\r\n" + ownHost() + "\r\n");
      };
      for (std::size_t i = 0; i < held.size(); ++i) open(i);
      while (!done) {
        for (std::size_t i = 0; i < held.size() && !done; ++i) {
          // A zero timeout makes this a mere look. Anything above 0 means the server has answered
          // or closed the connection, and either way the slot is opened anew.
          pollfd watched{held[i]->fd(), POLLIN, 0};
          if (::poll(&watched, 1, 0) > 0) {
            open(i);
            ++reconnects;
          } else if (t % 3 == 1) {
            held[i]->send("a");
          }
        }
        std::this_thread::sleep_for(5ms);
      }
    });
  }
  // Lets the flood build up before the first measurement.
  std::this_thread::sleep_for(300ms);
  std::vector<double> milliseconds;
  for (int i = 0; i < 10; ++i) {
    const auto asked = Clock::now();
    // The owner's state, and the page itself as it loads.
    EXPECT_EQ(statusOf(i % 2 == 0 ? request("GET", "/state", ownHost() + secret() + kClose)
                                  : request("GET", "/?token=" + secret_, ownHost() + kClose)),
              200);
    // The time runs from before the connection is opened until the server has closed it, so
    // waiting to be accepted counts too.
    milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    std::this_thread::sleep_for(20ms);
  }
  // Must come before clear(), which joins the threads: they loop until done is set and do not look
  // at a stop token, so the other order would hang.
  done = true;
  flood.clear();
  // Sorted so that back() is the slowest and index 10 / 2 = 5, the sixth smallest, serves as the
  // median.
  std::sort(milliseconds.begin(), milliseconds.end());
  std::cout << "the owner's requests under a flood of " << reconnects.load()
            << " reconnections: median " << milliseconds[milliseconds.size() / 2] << " ms, slowest "
            << milliseconds.back() << " ms\n";
  EXPECT_LT(milliseconds[milliseconds.size() / 2], 200) << "median of 10";
  EXPECT_LT(milliseconds.back(), 1000) << "slowest of 10";
  EXPECT_GT(reconnects.load(), 0) << "the server never cut a connection of the flood";
}

TEST_F(HttpServerTest, HeadersMustArriveWithinAShortTimeAndARequestWholeWithinItsLimit) {
  start(300ms);
  struct Case {
    const char* what;
    std::string headers;
  };
  // Each byte comes well within any per-read timeout; the headers, or the request, do not.
  const Case cases[] = {
      {"headers that drip", "GET /state HTTP/1.1\r\n" + ownHost() + "X-Padding: "},
      {"a body that drips after the secret", "POST /tap HTTP/1.1\r\n" + ownHost() + ownOrigin() +
                                                 secret() + "Content-Length: 100000\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackConnection drip(server_->port());
    const auto began = Clock::now();
    bool cut = false;
    // One byte a turn: first the case's headers, 1 ms apart, then filler every 20 ms. In 4 s that
    // is at most 200 filler bytes, far from the 100000 announced for the body, so the second
    // request cannot complete and has to be ended by the limit.
    for (std::size_t sent = 0; Clock::now() - began < 4s; ++sent) {
      // A failed send is how the cut shows. TCP may still accept a byte just after the other end
      // has closed, so the failure can come a little later than the cut itself.
      if (!drip.send(std::string(1, sent < c.headers.size() ? c.headers[sent] : 'a'))) {
        cut = true;
        break;
      }
      std::this_thread::sleep_for(sent < c.headers.size() ? 1ms : 20ms);
    }
    EXPECT_TRUE(cut) << "the server kept a request open that dripped for 4 s";
  }
  EXPECT_TRUE(handled().empty());

  // A request that is sent at once still comes through.
  EXPECT_EQ(statusOf(this->request("GET", "/state", ownHost() + secret() + kClose)), 200);
}

TEST_F(HttpServerTest, OnlyAPathGivenALargerBoundTakesABodyPastTheCommonOne) {
  start(5000ms, {{"/cover", 3 * HttpServer::kMaxBodyBytes}});
  const auto post = [this](const std::string& target, std::size_t bytes) {
    return statusOf(request("POST", target,
                            ownHost() + ownOrigin() + secret() + kClose +
                                "Content-Length: " + std::to_string(bytes) + "\r\n",
                            std::string(bytes, 'x')));
  };
  // With /cover bound to three times the common limit, twice the limit passes there and is refused
  // on /tap, while four times is refused even on /cover: the larger bound is still a bound.
  EXPECT_EQ(post("/cover", 2 * HttpServer::kMaxBodyBytes), 200);
  EXPECT_EQ(post("/tap", 2 * HttpServer::kMaxBodyBytes), 413);
  EXPECT_EQ(post("/cover", 4 * HttpServer::kMaxBodyBytes), 413);
  ASSERT_EQ(handled().size(), 1U);
  EXPECT_EQ(handled().front().body.size(), 2 * HttpServer::kMaxBodyBytes);
}

// Serves until `done` holds, for at most five seconds; whether it holds.
bool serveWhileNot(HttpServer& server, const HttpServer::Handler& handler,
                   const std::function<bool()>& done) {
  // The deadline turns a condition that never comes true into a failed expectation instead of a
  // hang.
  const auto end = Clock::now() + 5s;
  while (!done() && Clock::now() < end) server.serveFor(10, handler);
  // Asked once more, so a condition met during the last serveFor still counts. A condition with
  // side effects, such as the broadcasts in the tests below, therefore runs at least twice.
  return done();
}

TEST(HttpServerEventStreamTest, AStreamGetsItsFirstEventsThenEachBroadcastUntilItsReaderLeaves) {
  std::string error;
  auto server = HttpServer::listen("127.0.0.1", 0, HttpServer::Options{}, error);
  ASSERT_TRUE(server) << error;
  const HttpServer::Handler handler = [](const HttpRequest&) {
    // The final true makes this response an event stream: its body goes out as the first events
    // and the connection stays open for broadcasts.
    return HttpResponse{200, "text/event-stream", "event: state\ndata: 1\n\n", true};
  };
  const auto serveUntil = [&](const std::function<bool()>& done) {
    return serveWhileNot(*server, handler, done);
  };
  const std::string& secret = server->guard().secret();
  EventStreamReader first(server->port(), secret);
  ASSERT_TRUE(serveUntil([&] { return first.has("data: 1\n\n"); }));
  EXPECT_TRUE(serveUntil([&] { return server->eventStreamCount() == 1; }));
  // Quiet streams are suspended: a broadcast wakes each one.
  for (int event = 2; event <= 4; ++event) {
    SCOPED_TRACE(event);
    // Serves for a while with nothing to send, so that the stream has gone quiet before the
    // broadcast. Numbering starts at 2 because the handler's first event was 1.
    server->serveFor(30, handler);
    server->broadcast("event: state\ndata: " + std::to_string(event) + "\n\n");
    EXPECT_TRUE(serveUntil([&] { return first.has("data: " + std::to_string(event) + "\n\n"); }));
  }

  EventStreamReader second(server->port(), secret);
  ASSERT_TRUE(serveUntil([&] { return server->eventStreamCount() == 2; }));
  // A reader that left is dropped once the next broadcast finds it gone.
  first.hangUp();
  // Broadcasts on each check, because a write to a reader that has gone can succeed at first and
  // fail only on a later try. The text starts with a colon, which makes it a comment in the event
  // stream format and not an event.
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

TEST(HttpServerEventStreamTest, StreamsAreFewAndAReaderThatDoesNotReadIsCut) {
  std::string error;
  auto server = HttpServer::listen("127.0.0.1", 0, HttpServer::Options{}, error);
  ASSERT_TRUE(server) << error;
  const HttpServer::Handler handler = [](const HttpRequest&) {
    return HttpResponse{200, "text/event-stream", "event: state\ndata: 1\n\n", true};
  };
  const auto serveUntil = [&](const std::function<bool()>& done) {
    return serveWhileNot(*server, handler, done);
  };
  const std::string& secret = server->guard().secret();
  // Two more streams than are kept: each new one beyond the bound cuts the oldest.
  std::vector<std::unique_ptr<EventStreamReader>> readers;
  // Opened one at a time, each waiting for its first event, so their age is certain: readers 0 and
  // 1 are the oldest and must be cut, and reader 2 must survive.
  for (std::size_t i = 0; i < HttpServer::kMaxEventStreams + 2; ++i) {
    readers.push_back(std::make_unique<EventStreamReader>(server->port(), secret));
    ASSERT_TRUE(serveUntil([&] { return readers.back()->has("data: 1\n\n"); })) << i;
  }
  EXPECT_EQ(server->eventStreamCount(), HttpServer::kMaxEventStreams);
  EXPECT_TRUE(serveUntil([&] { return readers[0]->ended() && readers[1]->ended(); }));
  EXPECT_FALSE(readers[2]->ended());
  for (auto& reader : readers) reader->hangUp();
  readers.clear();
  // Waits for the count to reach 0 so that below it speaks of the stalled reader alone.
  ASSERT_TRUE(serveUntil([&] {
    server->broadcast(": still there?\n\n");
    return server->eventStreamCount() == 0;
  }));

  // A reader that never reads: what waits for it is bounded, and past the bound its stream is cut.
  LoopbackConnection stalled(server->port());
  // A small receive buffer fills quickly, so unread events pile up on the server's side sooner.
  const int small = 4096;
  ::setsockopt(stalled.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  stalled.send("GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) +
               "\r\n" + testsupport::secretHeader(secret) + "\r\n");
  ASSERT_TRUE(serveUntil([&] { return server->eventStreamCount() == 1; }));
  // About 60 KiB an event, so the 200 rounds below offer roughly 12 MB unless the stream is cut
  // earlier.
  const std::string event = "event: state\ndata: " + std::string(60 * 1024, 'x') + "\n\n";
  bool cut = false;
  for (int i = 0; i < 200 && !cut; ++i) {
    server->broadcast(event);
    server->serveFor(5, handler);
    cut = server->eventStreamCount() == 0;
  }
  EXPECT_TRUE(cut || serveUntil([&] { return server->eventStreamCount() == 0; }))
      << "12 MB broadcast to a reader that reads nothing, and its stream is still open";
}

TEST(HttpServerAnswerLaterTest, ARequestAnsweredLaterHoldsUpNoOtherAndGetsItsOwnAnswer) {
  std::string error;
  auto server = HttpServer::listen("127.0.0.1", 0, HttpServer::Options{}, error);
  ASSERT_TRUE(server) << error;
  std::vector<std::uint64_t> waiting;
  const HttpServer::Handler handler = [&waiting](const HttpRequest& request) {
    if (request.path != "/slow") return HttpResponse{200, "text/plain", "quick\n"};
    // Keeps the id, by which answer() later finds the request. Entries are not removed, so the
    // second slow request further down is seen as a size of 2.
    waiting.push_back(request.id);
    HttpResponse later;
    later.answeredLater = true;
    return later;
  };
  const auto serveUntil = [&](const std::function<bool()>& done) {
    return serveWhileNot(*server, handler, done);
  };
  // Each client on a thread of its own, its whole response kept.
  const std::string secret = server->guard().secret();
  // The thread keeps references to answered and response, so both must outlive it; the tests
  // declare them before the client.
  const auto ask = [port = server->port(), secret](const std::string& path,
                                                   std::atomic<bool>& answered,
                                                   std::string& response) {
    return std::jthread([port, secret, path, &answered, &response] {
      LoopbackConnection connection(port);
      connection.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\n" + testsupport::secretHeader(secret) + "Connection: close\r\n\r\n");
      // Stored before the flag is set: response is a plain string, and the test may read it only
      // after seeing answered true or joining the thread.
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

  // An id that no waiting request has: this answer must reach nobody, and the slow client must get
  // the 202 that follows, not the 500.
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
  // Nothing serves any more, so the join returns only because destroying the server ended the
  // waiting request. It also makes left ready to read.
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
  // At 4 bits a hex digit, 64 digits have room for 256 bits.
  EXPECT_EQ(first.size(), 64u);
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](char c) { return std::isxdigit(c); }));
  EXPECT_NE(first, makeRunSecret());
}

}  // namespace
}  // namespace platform
