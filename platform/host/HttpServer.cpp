/*
 * Answers HTTP/1.x requests over IPv4 on the caller's own thread. After listen, the caller runs
 * serveFor from its loop; serveConnection reads the header and body through readUntil, fills an
 * HttpRequest, sends back what the handler returns, and the connection is closed. Bytes that
 * arrive with the header but lie past its end become the start of the body. Malformed or oversized
 * requests get an error status, while a stalled or dropped connection is closed without an answer.
 */
#include "platform/host/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace platform {
namespace {

// A browser that stalls mid-request is dropped after this.
constexpr int kReadTimeoutMilliseconds = 2000;

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    // A handler's status outside this list is still sent with its own number, under this phrase.
    default: return "Internal Server Error";
  }
}

void sendAll(int connection, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into an error return instead of a SIGPIPE that would end the process.
    const ssize_t count = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += static_cast<std::size_t>(count);
  }
}

void respond(int connection, const HttpResponse& response) {
  std::ostringstream head;
  head << "HTTP/1.1 " << response.status << ' ' << reasonPhrase(response.status) << "\r\n"
       << "Content-Type: " << response.contentType << "\r\n"
       << "Content-Length: " << response.body.size() << "\r\n"
       << "Cache-Control: no-store\r\n"
       << "X-Content-Type-Options: nosniff\r\n"
       << "Connection: close\r\n\r\n";
  sendAll(connection, head.str() + response.body);
}

// Reads until `done` says the buffer is complete, within `limit` bytes.
bool readUntil(int connection, std::string& buffer, std::size_t limit,
               const std::function<bool(const std::string&)>& done) {
  char chunk[4096];
  while (!done(buffer)) {
    // Checked before each read, so the buffer can pass the limit by up to one chunk.
    // serveConnection uses that excess to tell an oversized header from a timeout.
    if (buffer.size() > limit) return false;
    pollfd waiting{connection, POLLIN, 0};
    // The timeout covers one wait and starts again whenever bytes arrive.
    if (::poll(&waiting, 1, kReadTimeoutMilliseconds) <= 0) return false;
    const ssize_t count = ::recv(connection, chunk, sizeof chunk, 0);
    if (count <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(count));
  }
  return true;
}

std::map<std::string, std::string> parseQuery(const std::string& text, bool& ok) {
  std::map<std::string, std::string> query;
  std::istringstream parts(text);
  std::string pair;
  while (std::getline(parts, pair, '&')) {
    if (pair.empty()) continue;
    const auto equals = pair.find('=');
    // Without '=' the whole pair is the key and the value is empty: "a&b=1" gives a as "" and b as
    // "1".
    const auto key = decodeQueryComponent(pair.substr(0, equals));
    const auto value = decodeQueryComponent(equals == std::string::npos ? "" : pair.substr(equals + 1));
    if (!key || !value) {
      ok = false;
      return {};
    }
    // emplace keeps the first value of a repeated key, so "x=1&x=2" gives 1.
    query.emplace(*key, *value);
  }
  return query;
}

}  // namespace

std::optional<std::string> decodeQueryComponent(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] == '%') {
      // Both hex digits must be present: "%41" becomes 'A', "%4" is malformed. The casts are
      // needed because isxdigit is undefined for negative char values.
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        return std::nullopt;
      }
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::unique_ptr<HttpServer> HttpServer::listen(const std::string& host, int port, std::string& error) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    error = "not an IPv4 address: " + host;
    return nullptr;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 32) != 0) {
    // The message is built before close, which may change errno.
    error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // With port 0 the system picks the port at bind, so the real one is read back for port().
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return std::unique_ptr<HttpServer>(new HttpServer(fd, ntohs(address.sin_port)));
}

HttpServer::~HttpServer() { ::close(fd_); }

void HttpServer::serveFor(int timeoutMilliseconds, const Handler& handler) {
  pollfd waiting{fd_, POLLIN, 0};
  if (::poll(&waiting, 1, timeoutMilliseconds) <= 0) return;
  // Serve everything that is already waiting, then return to the caller's loop.
  while (true) {
    // The listening socket blocks, so a poll with no wait comes first; otherwise accept4 would
    // hang once the queue is empty.
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) return;
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    serveConnection(connection, handler);
    ::close(connection);
  }
}

void HttpServer::serveConnection(int connection, const Handler& handler) {
  std::string buffer;
  const auto headerComplete = [](const std::string& text) { return text.find("\r\n\r\n") != std::string::npos; };
  if (!readUntil(connection, buffer, kMaxHeaderBytes, headerComplete)) {
    if (buffer.size() > kMaxHeaderBytes) respond(connection, {413, "text/plain", "request too large\n"});
    return;
  }
  const std::size_t headerEnd = buffer.find("\r\n\r\n");
  std::istringstream head(buffer.substr(0, headerEnd));
  HttpRequest request;
  std::string target, version, line;
  head >> request.method >> target >> version;
  if (request.method.empty() || target.empty() || target[0] != '/' || version.rfind("HTTP/1.", 0) != 0) {
    respond(connection, {400, "text/plain", "bad request\n"});
    return;
  }
  std::size_t contentLength = 0;
  // Drops what is left of the request line, so the loop starts at the first header.
  std::getline(head, line);
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // Header names compare without regard to case.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "content-length") {
      try {
        // stoul skips the blank after the colon and throws when there are no digits or the number
        // overflows.
        contentLength = std::stoul(line.substr(colon + 1));
      } catch (const std::exception&) {
        respond(connection, {400, "text/plain", "bad content length\n"});
        return;
      }
    }
  }
  if (contentLength > kMaxBodyBytes) {
    respond(connection, {413, "text/plain", "request too large\n"});
    return;
  }
  request.body = buffer.substr(headerEnd + 4);
  const std::size_t wanted = contentLength;
  if (!readUntil(connection, request.body, kMaxBodyBytes,
                 [wanted](const std::string& body) { return body.size() >= wanted; })) {
    return;
  }
  // Cuts bytes beyond the declared length; without a Content-Length the body is empty.
  request.body.resize(wanted);
  const auto question = target.find('?');
  // With no '?' the position is npos and the whole target becomes the path, which is not
  // percent-decoded.
  request.path = target.substr(0, question);
  bool queryOk = true;
  if (question != std::string::npos) request.query = parseQuery(target.substr(question + 1), queryOk);
  if (!queryOk) {
    respond(connection, {400, "text/plain", "bad query\n"});
    return;
  }
  respond(connection, handler(request));
}

}  // namespace platform
