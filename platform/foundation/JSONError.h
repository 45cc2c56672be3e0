#pragma once

#include <stdexcept>

namespace platform {

// Thrown by the JSON reader when the bytes are not JSON or not the expected form.
class DecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by the JSON reader when its deadline passes before the text is read.
class DecodingTimedOut : public DecodingError {
 public:
  using DecodingError::DecodingError;
};

// Thrown by the JSON writer for a value JSON cannot hold (a non-finite number,
// text that is not UTF-8).
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
