#pragma once

#include <string>
#include <vector>

namespace platform {

// The numeric addresses to listen on for serve's --host: an IPv4 or IPv6
// literal as given (brackets allowed, "[::1]"), or every address a host name
// resolves to, in the resolver's order. Empty, with `error` set, when there is none.
std::vector<std::string> listenAddressesFor(const std::string& host, std::string& error);

}  // namespace platform
