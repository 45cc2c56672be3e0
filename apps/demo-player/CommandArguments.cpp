/*
 * Walks the arguments front to back with one cursor, next_: nextFlag() takes a flag and remembers
 * its name and any "=value", which flagValue() hands out and expectNoValue() refuses, while
 * operand() takes a plain word and leaves the cursor alone when it throws.
 */
#include "apps/demo-player/CommandArguments.h"

#include <utility>

namespace melodrift {

CommandArguments::CommandArguments(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {}

std::optional<std::string> CommandArguments::nextFlag() {
  if (atEnd() || (arguments_[next_].rfind("--", 0) != 0 && arguments_[next_] != "-h"))
    return std::nullopt;
  const std::string& argument = arguments_[next_++];
  const std::size_t equals = argument.find('=');
  // Splits at the first '=' only: "--title=a=b" gives "--title" and "a=b". Without one, substr(0,
  // npos) is the whole argument.
  flag_ = argument.substr(0, equals);
  inlineValue_ = equals == std::string::npos
                     ? std::nullopt
                     : std::optional<std::string>(argument.substr(equals + 1));
  return flag_;
}

std::string CommandArguments::flagValue() {
  // Emptied as it is handed out, so the same value is not given twice.
  if (inlineValue_) return *std::exchange(inlineValue_, std::nullopt);
  // A flag where the value should be is a forgotten value; "--title=--x" still works.
  if (atEnd() || arguments_[next_].rfind("--", 0) == 0) throw UsageError(flag_ + " needs a value");
  return arguments_[next_++];
}

void CommandArguments::expectNoValue() {
  if (inlineValue_) throw UsageError(flag_ + " takes no value");
}

std::string CommandArguments::operand(const std::string& what) {
  if (atEnd()) throw UsageError("missing " + what);
  const std::string& argument = arguments_[next_];
  if (argument.rfind("--", 0) == 0) throw UsageError("unknown flag " + argument);
  ++next_;
  return argument;
}

}  // namespace melodrift
