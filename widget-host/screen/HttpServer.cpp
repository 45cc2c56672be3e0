#include "widget-host/screen/HttpServer.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "widget-host/screen/MicroHttpd.h"

namespace platform {
namespace {

// Headers and the read buffer of one connection; a request with larger headers is refused.
constexpr std::size_t kConnectionMemoryBytes = 32 * 1024;
constexpr unsigned kMaxConnections = 512;
// A client that stops reading its response is dropped after this long without progress.
constexpr unsigned kStalledResponseSeconds = 30;
// Refusals are logged at most this often; a flood of them makes a line a second.
constexpr std::chrono::seconds kRefusalLogInterval{1};

// Reached only once a server has started, so the library is loaded.
const MicroHttpd& http() { return *loadMicroHttpd(); }

MHD_Result queue(MHD_Connection* connection, const HttpResponse& response) {
  MHD_Response* made = http().createResponseFromBuffer(
      response.body.size(), const_cast<char*>(response.body.data()), MHD_RESPMEM_MUST_COPY);
  if (made == nullptr) return MHD_NO;
  http().addResponseHeader(made, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
  http().addResponseHeader(made, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  http().addResponseHeader(made, "X-Content-Type-Options", "nosniff");
  http().addResponseHeader(made, "Referrer-Policy", "no-referrer");
  for (const auto& [name, value] : response.headers)
    http().addResponseHeader(made, name.c_str(), value.c_str());
  const MHD_Result queued =
      http().queueResponse(connection, static_cast<unsigned>(response.status), made);
  http().destroyResponse(made);
  return queued;
}

// Answers and closes the connection: whoever sent this gets nothing more out of it.
MHD_Result refuse(MHD_Connection* connection, HttpResponse response) {
  response.headers.emplace_back(MHD_HTTP_HEADER_CONNECTION, "close");
  return queue(connection, response);
}

std::optional<std::string> lookup(MHD_Connection* connection, MHD_ValueKind kind,
                                  const char* name) {
  const char* value = http().lookupConnectionValue(connection, kind, name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

MHD_Result collectArgument(void* query, MHD_ValueKind, const char* key, const char* value) {
  // The secret stays with the server.
  if (std::strcmp(key, "token") != 0) {
    static_cast<std::map<std::string, std::string>*>(query)->emplace(key,
                                                                     value == nullptr ? "" : value);
  }
  return MHD_YES;
}

bool bodyTooLarge(MHD_Connection* connection, std::size_t bound) {
  const char* length =
      http().lookupConnectionValue(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  if (length == nullptr) return false;
  std::size_t bytes = 0;
  const char* end = length + std::strlen(length);
  const auto parsed = std::from_chars(length, end, bytes);
  return parsed.ec != std::errc() || parsed.ptr != end || bytes > bound;
}

}  // namespace

// How much of an event stream the library takes at a time.
constexpr std::size_t kEventBlockBytes = std::size_t{16} * 1024;

// One request as it arrives, and while it waits for a response given later.
struct HttpServer::Exchange {
  std::uint64_t id;
  std::string body;
  std::size_t bodyBound;
  // Given by `answer`; sent once the library has resumed the connection.
  std::optional<HttpResponse> answer;
};

// One open event stream: what is still to be sent, and whether the library
// holds the connection suspended until there is more.
struct HttpServer::EventStream {
  HttpServer* server;
  MHD_Connection* connection;
  std::string pending;
  bool suspended = false;
  bool overflowed = false;
};

// The library's callbacks, with the server as their context.
struct HttpServer::Callbacks {
  static MHD_Result request(void* context, MHD_Connection* connection, const char* url,
                            const char* method, const char*, const char* uploadData,
                            std::size_t* uploadDataSize, void** requestContext) {
    auto& server = *static_cast<HttpServer*>(context);
    if (*requestContext == nullptr) {
      // The headers are read: the guard decides before any of the body is.
      const bool reads = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 ||
                         std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
      RequestCredentials credentials;
      credentials.changesState = !reads;
      credentials.opensPage = reads && std::strcmp(url, "/") == 0;
      credentials.host = lookup(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
      credentials.origin = lookup(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ORIGIN);
      credentials.headerSecret = lookup(connection, MHD_HEADER_KIND, RequestGuard::kSecretHeader);
      credentials.offeredSecret = lookup(connection, MHD_GET_ARGUMENT_KIND, "token");
      const auto verdict = server.guard_.check(credentials);
      const auto watched = server.connections_.find(connection);
      if (verdict != RequestGuard::Verdict::allowed) {
        server.noteRefusal(describe(verdict), Clock::now());
        return refuse(connection, {403, "text/plain", "forbidden\n"});
      }
      if (watched != server.connections_.end()) {
        watched->second.trusted = true;
        watched->second.deadline = Clock::now() + server.options_.requestTimeLimit;
      }
      const auto larger = server.options_.largerBodies.find(std::string_view(url));
      const std::size_t bound =
          larger == server.options_.largerBodies.end() ? kMaxBodyBytes : larger->second;
      *requestContext = new Exchange{++server.lastRequestId_, {}, bound, {}};
      if (bodyTooLarge(connection, bound))
        return refuse(connection, {413, "text/plain", "request too large\n"});
      return MHD_YES;
    }
    auto& exchange = *static_cast<Exchange*>(*requestContext);
    // Resumed by `answer`: the response has come.
    if (exchange.answer) return respond(server, connection, *exchange.answer);
    if (*uploadDataSize != 0) {
      // Without a length given up front the body may still outgrow the bound.
      if (exchange.body.size() + *uploadDataSize > exchange.bodyBound) {
        return refuse(connection, {413, "text/plain", "request too large\n"});
      }
      exchange.body.append(uploadData, *uploadDataSize);
      *uploadDataSize = 0;
      return MHD_YES;
    }
    // The request is read whole: its time limit is met.
    if (const auto watched = server.connections_.find(connection);
        watched != server.connections_.end()) {
      watched->second.deadline.reset();
    }
    HttpRequest request{method, url, {}, std::move(exchange.body), exchange.id};
    http().getConnectionValues(connection, MHD_GET_ARGUMENT_KIND, &collectArgument, &request.query);
    const HttpResponse response = (*server.handler_)(request);
    if (response.answeredLater) {
      // The connection sleeps until its answer: the loop serves the others meanwhile.
      server.waiting_[exchange.id] = {connection, &exchange};
      http().suspendConnection(connection);
      return MHD_YES;
    }
    return respond(server, connection, response);
  }

  static MHD_Result respond(HttpServer& server, MHD_Connection* connection,
                            const HttpResponse& response) {
    if (response.eventStream && response.status == 200)
      return openEventStream(server, connection, response);
    return queue(connection, response);
  }

  // Hands the library what a stream has; with nothing to send the connection
  // is suspended, so a quiet stream costs no work until the next broadcast.
  static ssize_t readEvents(void* context, std::uint64_t, char* buffer, std::size_t size) {
    auto& stream = *static_cast<EventStream*>(context);
    if (stream.overflowed) return MHD_CONTENT_READER_END_WITH_ERROR;
    if (stream.pending.empty()) {
      http().suspendConnection(stream.connection);
      stream.suspended = true;
      return 0;
    }
    const std::size_t count = std::min(size, stream.pending.size());
    std::copy_n(stream.pending.data(), count, buffer);
    stream.pending.erase(0, count);
    return static_cast<ssize_t>(count);
  }

  static void endEvents(void* context) {
    auto* stream = static_cast<EventStream*>(context);
    std::erase(stream->server->streams_, stream);
    delete stream;
  }

  static MHD_Result openEventStream(HttpServer& server, MHD_Connection* connection,
                                    const HttpResponse& first) {
    // A page shares one stream among its tabs: more streams than that are left behind by pages
    // gone or stuck, and the oldest makes room.
    if (server.streams_.size() >= kMaxEventStreams) server.cutStream(*server.streams_.front());
    auto* stream = new EventStream{&server, connection, first.body};
    MHD_Response* made = http().createResponseFromCallback(MHD_SIZE_UNKNOWN, kEventBlockBytes,
                                                           &readEvents, stream, &endEvents);
    if (made == nullptr) {
      delete stream;
      return MHD_NO;
    }
    server.streams_.push_back(stream);
    http().addResponseHeader(made, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
    http().addResponseHeader(made, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    http().addResponseHeader(made, "X-Content-Type-Options", "nosniff");
    http().addResponseHeader(made, "Referrer-Policy", "no-referrer");
    const MHD_Result queued = http().queueResponse(connection, MHD_HTTP_OK, made);
    http().destroyResponse(made);
    return queued;
  }

  static void connection(void* context, MHD_Connection* connection, void**,
                         MHD_ConnectionNotificationCode event) {
    auto& server = *static_cast<HttpServer*>(context);
    if (event == MHD_CONNECTION_NOTIFY_STARTED) {
      const auto* info = http().getConnectionInfo(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      server.cutOldestUntrusted();
      server.connections_[connection] =
          Watched{info->connect_fd, Clock::now() + server.options_.headerTimeLimit,
                  ++server.lastConnectionNumber_};
    } else {
      server.connections_.erase(connection);
    }
  }

  static void completed(void* context, MHD_Connection* connection, void** requestContext,
                        MHD_RequestTerminationCode) {
    auto& server = *static_cast<HttpServer*>(context);
    if (auto* exchange = static_cast<Exchange*>(*requestContext)) {
      server.waiting_.erase(exchange->id);
      delete exchange;
    }
    *requestContext = nullptr;
    // A kept-alive connection has the same time for its next request.
    if (const auto watched = server.connections_.find(connection);
        watched != server.connections_.end() && !watched->second.cut) {
      watched->second.deadline =
          Clock::now() + (watched->second.trusted ? server.options_.requestTimeLimit
                                                  : server.options_.headerTimeLimit);
    }
  }
};

std::unique_ptr<HttpServer> HttpServer::listen(const std::string& host, int port, Options options,
                                               std::string& error) {
  auto address = ListenAddress::parse(host, port);
  if (!address) {
    error = "not an IPv4 or IPv6 address: " + host;
    return nullptr;
  }
  if (loadMicroHttpd(&error) == nullptr) return nullptr;
  std::unique_ptr<HttpServer> server(
      new HttpServer(RequestGuard(*address, makeRunSecret()), std::move(options)));
  const sockaddr_storage socketAddress = address->socketAddress();
  unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  if (address->isIPv6()) flags |= MHD_USE_IPv6;
  errno = 0;
  server->daemon_ = http().startDaemon(
      flags, static_cast<std::uint16_t>(port), nullptr, nullptr, &Callbacks::request, server.get(),
      MHD_OPTION_SOCK_ADDR, &socketAddress, MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::connection,
      server.get(), MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::completed, server.get(),
      MHD_OPTION_CONNECTION_LIMIT, kMaxConnections, MHD_OPTION_CONNECTION_TIMEOUT,
      kStalledResponseSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemoryBytes,
      MHD_OPTION_END);
  if (server->daemon_ == nullptr) {
    error = "cannot listen on " + address->authority() +
            (errno != 0 ? ": " + std::string(std::strerror(errno)) : "");
    return nullptr;
  }
  const auto* bound = http().getDaemonInfo(server->daemon_, MHD_DAEMON_INFO_BIND_PORT);
  const auto* epoll = http().getDaemonInfo(server->daemon_, MHD_DAEMON_INFO_EPOLL_FD);
  if (bound == nullptr || epoll == nullptr) {
    error = "the HTTP library gives no port or event descriptor";
    return nullptr;
  }
  address->setPort(bound->port);
  server->guard_ = RequestGuard(*address, server->guard_.secret());
  server->pollFd_ = epoll->epoll_fd;
  return server;
}

HttpServer::~HttpServer() {
  if (daemon_ == nullptr) return;
  // The library stops no suspended connection: each is resumed to end.
  for (auto& [id, waiting] : waiting_) {
    waiting.second->answer = HttpResponse{503, "text/plain", "the server is stopping\n"};
    http().resumeConnection(waiting.first);
  }
  waiting_.clear();
  for (EventStream* stream : streams_) {
    stream->overflowed = true;
    if (stream->suspended) {
      stream->suspended = false;
      http().resumeConnection(stream->connection);
    }
  }
  http().run(daemon_);
  http().stopDaemon(daemon_);
}

std::string HttpServer::addressWithSecret() const {
  return "http://" + guard_.address().authority() + "/?token=" + guard_.secret();
}

void HttpServer::cut(MHD_Connection* connection) {
  const auto found = connections_.find(connection);
  if (found == connections_.end() || found->second.cut) return;
  // The library sees the end of the stream and closes the connection itself.
  ::shutdown(found->second.fd, SHUT_RDWR);
  found->second.deadline.reset();
  found->second.cut = true;
}

void HttpServer::cutOverdueRequests(Clock::time_point now) {
  for (auto& [connection, watched] : connections_) {
    if (watched.deadline && *watched.deadline <= now) cut(connection);
  }
}

void HttpServer::cutOldestUntrusted() {
  std::size_t untrusted = 0;
  MHD_Connection* oldest = nullptr;
  std::uint64_t oldestNumber = 0;
  for (const auto& [connection, watched] : connections_) {
    if (watched.trusted || watched.cut) continue;
    ++untrusted;
    if (oldest == nullptr || watched.number < oldestNumber) {
      oldest = connection;
      oldestNumber = watched.number;
    }
  }
  if (untrusted >= kMaxUntrustedConnections) cut(oldest);
}

void HttpServer::cutStream(EventStream& stream) {
  stream.overflowed = true;
  if (stream.suspended) {
    stream.suspended = false;
    http().resumeConnection(stream.connection);
  }
  // A reader that does not read would never take the end either: its connection is shut.
  cut(stream.connection);
}

void HttpServer::noteRefusal(std::string_view reason, Clock::time_point now) {
  latestRefusal_ = reason;
  ++refusalsUnlogged_;
  flushRefusals(now);
}

void HttpServer::flushRefusals(Clock::time_point now) {
  if (refusalsUnlogged_ == 0) return;
  if (lastRefusalLogged_ && now - *lastRefusalLogged_ < kRefusalLogInterval) return;
  options_.refused(latestRefusal_, refusalsUnlogged_ - 1);
  refusalsUnlogged_ = 0;
  lastRefusalLogged_ = now;
}

std::optional<HttpServer::Clock::time_point> HttpServer::nextDeadline() const {
  std::optional<Clock::time_point> next;
  for (const auto& [connection, watched] : connections_) {
    if (watched.deadline && (!next || *watched.deadline < *next)) next = watched.deadline;
  }
  // The refusals held back are logged once their second is over.
  if (refusalsUnlogged_ > 0 && lastRefusalLogged_) {
    const auto flush = *lastRefusalLogged_ + kRefusalLogInterval;
    if (!next || flush < *next) next = flush;
  }
  return next;
}

void HttpServer::broadcast(const std::string& event) {
  for (EventStream* stream : streams_) {
    if (stream->overflowed) continue;
    if (stream->pending.size() + event.size() > kMaxPendingEventBytes) {
      cutStream(*stream);
      continue;
    }
    stream->pending += event;
    if (stream->suspended) {
      stream->suspended = false;
      http().resumeConnection(stream->connection);
    }
  }
}

void HttpServer::answer(std::uint64_t requestId, HttpResponse response) {
  const auto found = waiting_.find(requestId);
  if (found == waiting_.end()) return;
  const auto [connection, exchange] = found->second;
  waiting_.erase(found);
  exchange->answer = std::move(response);
  // Sent by the next run of the library.
  http().resumeConnection(connection);
}

void HttpServer::serveFor(int timeoutMilliseconds, const Handler& handler,
                          std::initializer_list<int> alsoWatched) {
  handler_ = &handler;
  woken_ = false;
  // Streams resumed by a broadcast since the last run are sent now.
  http().run(daemon_);
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  std::vector<pollfd> watched{{pollFd_, POLLIN, 0}};
  for (const int descriptor : alsoWatched) {
    if (descriptor >= 0) watched.push_back({descriptor, POLLIN, 0});
  }
  for (;;) {
    // Between runs of the library every connection in the table is still open, so a cut hits the
    // right one.
    const auto now = Clock::now();
    cutOverdueRequests(now);
    flushRefusals(now);
    if (now >= end) break;
    auto wake = end;
    if (const auto deadline = nextDeadline()) wake = std::min(wake, *deadline);
    MHD_UNSIGNED_LONG_LONG libraryTimeout = 0;
    if (http().getTimeout(daemon_, &libraryTimeout) == MHD_YES) {
      wake = std::min(wake, now + std::chrono::milliseconds(libraryTimeout));
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
    for (auto& descriptor : watched) descriptor.revents = 0;
    ::poll(watched.data(), watched.size(), static_cast<int>(std::max<std::int64_t>(wait, 0)));
    http().run(daemon_);
    const bool otherReady =
        std::any_of(watched.begin() + 1, watched.end(),
                    [](const pollfd& descriptor) { return descriptor.revents != 0; });
    if (otherReady || woken_) break;
  }
  handler_ = nullptr;
}

}  // namespace platform
