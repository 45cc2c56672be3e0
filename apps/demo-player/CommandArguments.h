#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace melodrift {

// A command line the user got wrong; the message says what and how to fix it.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The arguments after the command name, taken one at a time: "--name value",
// "--name=value", bare switches and positional operands. Every taker throws
// UsageError for what it cannot accept.
class CommandArguments {
 public:
  explicit CommandArguments(std::vector<std::string> arguments);

  bool atEnd() const { return next_ >= arguments_.size(); }
  // The next argument if it is a flag ("--name" or "--name=value", or -h), else nothing.
  std::optional<std::string> nextFlag();
  // The value of the flag just taken: its "=value" or the following argument.
  std::string flagValue();
  // Refuses an "=value" on a switch that takes none.
  void expectNoValue();
  // The next argument as an operand (not a flag).
  std::string operand(const std::string& what);

 private:
  std::vector<std::string> arguments_;
  std::size_t next_ = 0;
  std::string flag_;
  std::optional<std::string> inlineValue_;
};

}  // namespace melodrift
