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
  bool opensPage = false;                    // GET of "/", the one address a user opens
  std::optional<std::string> host;           // the Host header
  std::optional<std::string> origin;         // the Origin header
  std::optional<std::string> headerSecret;   // the secret's header, as the page sends it
  std::optional<std::string> offeredSecret;  // the secret in the address (?token=)
};

// Decides which requests a local server answers: only those addressed to it
// by its own address (so a rebound DNS name gets nothing), and each only with
// this run's secret: in the address the user opens (the page, and only the
// page), else in a header that only the page's own script can send, so no
// other site and no other port of the host ever holds it. A request that
// changes state must also come from the server's own page.
class RequestGuard {
 public:
  enum class Verdict { allowed, foreignHost, foreignOrigin, missingSecret, wrongSecret };

  // The header that carries the secret.
  static constexpr const char* kSecretHeader = "X-Melodrift-Secret";

  RequestGuard(ListenAddress address, std::string secret);

  Verdict check(const RequestCredentials& request) const;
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
// `bytes` bytes from the system's random source, as hex digits.
std::string randomHex(std::size_t bytes);

}  // namespace platform
