/*
 * Turns a host argument into numeric addresses: a literal comes back alone without a lookup, and
 * other names go to the resolver.
 */
#include "widget-host/main/ListenHost.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace platform {

std::vector<std::string> listenAddressesFor(const std::string& host, std::string& error) {
  std::string name = host;
  // "[::1]" becomes "::1", because inet_pton accepts no brackets; `error` still quotes the host as
  // typed.
  if (name.size() > 2 && name.front() == '[' && name.back() == ']')
    name = name.substr(1, name.size() - 2);
  // Sized for IPv6, so it holds either family; only the parse result matters.
  in6_addr literal{};
  if (::inet_pton(AF_INET, name.c_str(), &literal) == 1 ||
      ::inet_pton(AF_INET6, name.c_str(), &literal) == 1) {
    return {name};
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without one socket type, getaddrinfo may list an address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int status = ::getaddrinfo(name.c_str(), nullptr, &hints, &found); status != 0) {
    error = "cannot resolve " + host + ": " + ::gai_strerror(status);
    return {};
  }
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> results(found, &::freeaddrinfo);
  std::vector<std::string> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* address =
        entry->ai_family == AF_INET
            ? static_cast<const void*>(
                  &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr)
            : static_cast<const void*>(
                  &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr);
    // The family is tested before inet_ntop reads through `address`, which was cast as IPv6 for
    // anything but IPv4. Repeats are dropped and the first keeps its place.
    if ((entry->ai_family == AF_INET || entry->ai_family == AF_INET6) &&
        ::inet_ntop(entry->ai_family, address, text, sizeof text) != nullptr &&
        std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
      addresses.emplace_back(text);
    }
  }
  if (addresses.empty()) error = "cannot resolve " + host + ": no IPv4 or IPv6 address";
  return addresses;
}

}  // namespace platform
