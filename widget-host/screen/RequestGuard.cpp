#include "widget-host/screen/RequestGuard.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Compares in time that depends only on the lengths, so the secret cannot be guessed a byte at a
// time.
bool sameSecret(std::string_view offered, std::string_view secret) {
  if (offered.size() != secret.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    difference |= static_cast<unsigned char>(offered[i] ^ secret[i]);
  }
  return difference == 0;
}

// Splits "name:port" / "[v6]:port" into its host and port; nothing when malformed.
std::optional<std::pair<std::string_view, int>> splitAuthority(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    const auto rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
    }
  } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  // Without a port a browser means the default one.
  if (port.empty()) return std::pair{host, authority.size() == host.size() ? 80 : -1};
  if (port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::pair{host, std::stoi(std::string(port))};
}

}  // namespace

std::optional<ListenAddress> ListenAddress::parse(const std::string& host, int port) {
  ListenAddress address;
  address.port_ = port;
  if (::inet_pton(AF_INET, host.c_str(), &address.v4_) == 1) {
    address.family_ = AF_INET;
    return address;
  }
  if (::inet_pton(AF_INET6, host.c_str(), &address.v6_) == 1) {
    address.family_ = AF_INET6;
    return address;
  }
  return std::nullopt;
}

sockaddr_storage ListenAddress::socketAddress() const {
  sockaddr_storage storage{};
  if (isIPv6()) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(port_));
    v6.sin6_addr = v6_;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(port_));
    v4.sin_addr = v4_;
  }
  return storage;
}

std::string ListenAddress::authority() const {
  char text[INET6_ADDRSTRLEN] = {};
  if (isIPv6()) {
    ::inet_ntop(AF_INET6, &v6_, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(port_);
  }
  ::inet_ntop(AF_INET, &v4_, text, sizeof text);
  return std::string(text) + ":" + std::to_string(port_);
}

bool ListenAddress::isLoopback() const {
  if (isIPv6()) return IN6_IS_ADDR_LOOPBACK(&v6_);
  return (ntohl(v4_.s_addr) >> 24) == 127;
}

bool ListenAddress::isWildcard() const {
  if (isIPv6()) return IN6_IS_ADDR_UNSPECIFIED(&v6_);
  return v4_.s_addr == INADDR_ANY;
}

bool ListenAddress::isNamedBy(std::string_view hostHeader) const {
  const auto parts = splitAuthority(hostHeader);
  if (!parts || parts->second != port_) return false;
  const std::string_view name = parts->first;
  if (equalsIgnoringCase(name, "localhost")) return isLoopback() || isWildcard();
  if (name.front() == '[') {
    if (!isIPv6()) return false;
    in6_addr named{};
    const std::string literal(name.substr(1, name.size() - 2));
    if (::inet_pton(AF_INET6, literal.c_str(), &named) != 1) return false;
    // A wildcard address is reached by any of the machine's addresses; a literal cannot be rebound.
    return isWildcard() || std::memcmp(&named, &v6_, sizeof named) == 0;
  }
  in_addr named{};
  const std::string literal(name);
  if (::inet_pton(AF_INET, literal.c_str(), &named) != 1) return false;
  if (isIPv6()) return false;
  return isWildcard() || named.s_addr == v4_.s_addr;
}

RequestGuard::RequestGuard(ListenAddress address, std::string secret)
    : address_(address), secret_(std::move(secret)) {}

RequestGuard::Verdict RequestGuard::check(const RequestCredentials& request) const {
  if (!request.host || !address_.isNamedBy(*request.host)) return Verdict::foreignHost;
  // A wrong secret in the address is refused for every method: that page belongs to another run.
  if (request.offeredSecret && !sameSecret(*request.offeredSecret, secret_))
    return Verdict::wrongSecret;
  // The page's own origin is the address it was loaded from, which is the Host it sends.
  if (request.changesState &&
      (!request.origin || !equalsIgnoringCase(*request.origin, "http://" + *request.host))) {
    return Verdict::foreignOrigin;
  }
  // The address with the secret opens the page, and nothing else: no picture or state is ever
  // asked for with the secret in a URL that a log or a Referer could carry.
  if (request.offeredSecret && request.opensPage && !request.changesState) return Verdict::allowed;
  if (!request.headerSecret) return Verdict::missingSecret;
  if (!sameSecret(*request.headerSecret, secret_)) return Verdict::wrongSecret;
  return Verdict::allowed;
}

std::string_view describe(RequestGuard::Verdict verdict) {
  switch (verdict) {
    case RequestGuard::Verdict::allowed:
      return "allowed";
    case RequestGuard::Verdict::foreignHost:
      return "its Host is not this server's address";
    case RequestGuard::Verdict::foreignOrigin:
      return "it does not come from this server's page";
    case RequestGuard::Verdict::missingSecret:
      return "it lacks this run's secret";
    case RequestGuard::Verdict::wrongSecret:
      return "its secret is not this run's";
  }
  return "refused";
}

std::string makeRunSecret() { return randomHex(32); }

std::string randomHex(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("no random source: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string secret;
  for (const unsigned char byte : bytes) {
    secret += kHex[byte >> 4];
    secret += kHex[byte & 0xf];
  }
  return secret;
}

}  // namespace platform
