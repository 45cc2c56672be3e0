#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The address a server listens on, as it must appear in the Host of the
// requests meant for it.
class ListenAddress {
 public:
  // An IPv4 or IPv6 literal (without brackets); nothing when `host` is neither.
  static std::optional<ListenAddress> parse(const std::string& host, int port);

  bool isIPv6() const { return family_ == AF_INET6; }
  int port() const { return port_; }
  void setPort(int port) { port_ = port; }
  // For binding: the address with its port.
  sockaddr_storage socketAddress() const;
  // "127.0.0.1:8390" or "[::1]:8390", as a browser writes it in Host.
  std::string authority() const;
  // Whether a Host header names this address: the same address in any literal
  // form, or "localhost" when it is a loopback or wildcard address, with the port.
  bool isNamedBy(std::string_view hostHeader) const;

 private:
  bool isLoopback() const;
  bool isWildcard() const;
  int family_ = AF_INET;
  in_addr v4_{};
  in6_addr v6_{};
  int port_ = 0;
};

// What a request shows of who sent it.
struct RequestCredentials {
  bool changesState = false;                 // anything but GET and HEAD
  std::optional<std::string> host;           // the Host header
  std::optional<std::string> origin;         // the Origin header
  std::optional<std::string> cookieSecret;   // the secret's cookie
  std::optional<std::string> offeredSecret;  // the secret in the address (?token=)
};

// Decides which requests a local server answers: only those addressed to it
// by its own address (so a rebound DNS name gets nothing), and a request that
// changes state only with this run's secret, from the server's own page.
class RequestGuard {
 public:
  enum class Verdict { allowed, foreignHost, foreignOrigin, missingSecret, wrongSecret };

  RequestGuard(ListenAddress address, std::string secret);

  Verdict check(const RequestCredentials& request) const;
  // The cookie that keeps the secret after the first visit; named by port,
  // since a browser shares cookies between the ports of one host.
  std::string cookieName() const;
  std::string setCookieHeader() const;
  const ListenAddress& address() const { return address_; }
  const std::string& secret() const { return secret_; }

 private:
  ListenAddress address_;
  std::string secret_;
};

// Why a request was refused, in words that contain nothing of the request.
std::string_view describe(RequestGuard::Verdict verdict);

// A new secret from the system's random source: 32 bytes as 64 hex digits.
std::string makeRunSecret();

}  // namespace platform
