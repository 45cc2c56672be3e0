#pragma once

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>

namespace platform {

// A request as the home screen's small web server reads it.
struct HttpRequest {
  std::string method;
  std::string path;                           // without the query
  std::map<std::string, std::string> query;   // decoded
  std::string body;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
};

// A single-threaded HTTP/1.1 server for the local home screen: one request
// per connection, bounded request sizes, answered by one handler.
class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // Listens on `host` (an IPv4 address; "127.0.0.1" keeps it on this machine)
  // and `port` (0 picks a free one); nothing, with `error` set, when it cannot.
  static std::unique_ptr<HttpServer> listen(const std::string& host, int port, std::string& error);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // Waits up to `timeoutMilliseconds` for connections and serves those that come.
  void serveFor(int timeoutMilliseconds, const Handler& handler);

  // Requests larger than these are answered 413 and not read further.
  static constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
  static constexpr std::size_t kMaxBodyBytes = 64 * 1024;

 private:
  HttpServer(int fd, int port) : fd_(fd), port_(port) {}
  void serveConnection(int connection, const Handler& handler);
  int fd_;
  int port_;
};

// Percent-decoding of a query component ('+' is a blank); nothing when malformed.
std::optional<std::string> decodeQueryComponent(const std::string& text);

}  // namespace platform
