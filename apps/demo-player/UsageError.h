#pragma once

#include <stdexcept>

namespace melodrift {

// A command line the user got wrong; the message says what and how to fix it.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace melodrift
