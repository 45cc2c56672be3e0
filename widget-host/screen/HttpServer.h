#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "widget-host/screen/RequestGuard.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace platform {

// A request as the home screen's web server hands it on.
struct HttpRequest {
  std::string method;
  std::string path;                          // without the query
  std::map<std::string, std::string> query;  // decoded
  std::string body;
  // This request's number, by which a response given later finds it.
  std::uint64_t id = 0;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  // The response stays open as a stream of server-sent events: `body` is its
  // first event, and each `HttpServer::broadcast` adds one.
  bool eventStream = false;
  // No response yet: the request waits, holding up no other, until
  // `HttpServer::answer` is called with its id.
  bool answeredLater = false;
  // Headers of this response beyond those every response has.
  std::vector<std::pair<std::string, std::string>> headers;
};

// The home screen's web server, on libmicrohttpd: an event loop the caller
// drives, so many connections are served at once and a slow one holds up no
// other. Every request passes a RequestGuard as soon as its headers are read,
// before any of its body: only this server's own address and this run's
// secret. A refused request is answered 403 at once and its connection
// closed. Whoever lacks the secret cannot crowd out whoever holds it: a
// connection must show its headers within a short time, only so many
// connections may wait for theirs (a new one cuts the oldest), and a
// connection that showed the secret once is no longer counted among them.
class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // Told why requests were refused, at most once a second: the reason of the latest and how many
  // others were refused since the last line. The text holds nothing of the request.
  using RefusalLog = std::function<void(std::string_view reason, std::uint64_t alsoRefused)>;

  struct Options {
    // From the headers of a request to its last byte, and for a kept-alive connection of the
    // secret's holder between requests.
    std::chrono::milliseconds requestTimeLimit{5000};
    // From a connection's first byte, or the end of its last answer, to the end of its headers,
    // while it has not shown the secret.
    std::chrono::milliseconds headerTimeLimit{1000};
    RefusalLog refused = [](std::string_view, std::uint64_t) {};
    // Paths whose bodies may be larger than `kMaxBodyBytes`, with their own bound; only the
    // secret's holder reaches a body at all.
    std::map<std::string, std::size_t, std::less<>> largerBodies;
  };

  // Listens on `host` (an IPv4 or IPv6 literal; "127.0.0.1" keeps it on this
  // machine) and `port` (0 picks a free one), with a new secret; nothing, with
  // `error` set, when it cannot.
  static std::unique_ptr<HttpServer> listen(const std::string& host, int port, Options options,
                                            std::string& error);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return guard_.address().port(); }
  // The address to open, with the secret: the only place the secret is shown.
  std::string addressWithSecret() const;
  const RequestGuard& guard() const { return guard_; }

  // Serves whatever comes for `timeoutMilliseconds`, calling `handler` on this
  // thread; returns sooner once a descriptor of `alsoWatched` is readable or a
  // handler called `wake`.
  void serveFor(int timeoutMilliseconds, const Handler& handler,
                std::initializer_list<int> alsoWatched = {});
  // Makes `serveFor` return once the request at hand is answered.
  void wake() { woken_ = true; }
  // Sends `event` (server-sent events text: "event: ...\ndata: ...\n\n") to every open event
  // stream.
  void broadcast(const std::string& event);
  // Sends the response of a request whose handler answered later; nothing
  // when the request is gone. Called on the thread that runs `serveFor`.
  void answer(std::uint64_t requestId, HttpResponse response);
  std::size_t eventStreamCount() const { return streams_.size(); }

  // Larger bodies are answered 413, unless the path is one of `Options::largerBodies`.
  static constexpr std::size_t kMaxBodyBytes = 64 * 1024;
  // A stream whose reader falls this far behind is closed; its page reconnects.
  static constexpr std::size_t kMaxPendingEventBytes = std::size_t{1024} * 1024;
  // A page shares one stream among its tabs; beyond this many the oldest stream is cut.
  static constexpr std::size_t kMaxEventStreams = 8;
  // Connections that have not shown the secret; a new one beyond these cuts the oldest.
  static constexpr std::size_t kMaxUntrustedConnections = 128;

 private:
  struct Callbacks;
  friend struct Callbacks;
  struct EventStream;
  struct Exchange;
  using Clock = std::chrono::steady_clock;
  struct Watched {
    int fd;
    std::optional<Clock::time_point> deadline;  // none while the request is answered
    std::uint64_t number;                       // in the order connections came
    bool trusted = false;                       // a request of it showed the secret
    bool cut = false;                           // shut, for the library to close
  };

  HttpServer(RequestGuard guard, Options options)
      : guard_(std::move(guard)), options_(std::move(options)) {}
  void cutOverdueRequests(Clock::time_point now);
  std::optional<Clock::time_point> nextDeadline() const;
  // Makes room for a new connection among those without the secret.
  void cutOldestUntrusted();
  void cut(MHD_Connection* connection);
  void cutStream(EventStream& stream);
  void noteRefusal(std::string_view reason, Clock::time_point now);
  void flushRefusals(Clock::time_point now);

  RequestGuard guard_;
  Options options_;
  MHD_Daemon* daemon_ = nullptr;
  int pollFd_ = -1;
  // The connections alive, each with the time its current request must be read by.
  std::map<MHD_Connection*, Watched> connections_;
  const Handler* handler_ = nullptr;
  bool woken_ = false;
  std::vector<EventStream*> streams_;
  // The requests waiting for `answer`, by id.
  std::map<std::uint64_t, std::pair<MHD_Connection*, Exchange*>> waiting_;
  std::uint64_t lastRequestId_ = 0;
  std::uint64_t lastConnectionNumber_ = 0;
  // Refusals not yet logged, and when the last line was.
  std::uint64_t refusalsUnlogged_ = 0;
  std::string latestRefusal_;
  std::optional<Clock::time_point> lastRefusalLogged_;
};

}  // namespace platform
