#include "platform/foundation/ReverseDNSName.h"

namespace platform {
namespace {

// Leaves room for the suffixes added to the name (".sqlite-wal") under NAME_MAX.
constexpr std::size_t kMaximumLength = 200;

bool isAllowed(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

bool isReverseDNSName(std::string_view name) {
  if (name.empty() || name.size() > kMaximumLength || name.front() == '.') return false;
  for (const char c : name) {
    if (!isAllowed(c)) return false;
  }
  return true;
}

}  // namespace platform
