#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One flag a tool takes: "--name" (or a one-letter "-o"), with a value or a switch;
// `shortName` also takes it as "-x".
struct CommandLineFlag {
  std::string name;
  bool takesValue = true;
  char shortName = 0;
};

// What was read: each flag given, under its name, with its last value (a
// switch's is empty), and the words that are no flag it knows, in order (an
// unknown flag among them as it was given; "--" and all after it).
struct ReadCommandLine {
  std::map<std::string, std::string> values;
  // Every value of each flag given, in order, for a flag that may be repeated.
  std::map<std::string, std::vector<std::string>> allValues;
  std::vector<std::string> rest;
};

// Reads `words` with GLib's GOption: "--name value", "--name=value", "-o value";
// a flag's value is the next word, whatever it is. Nothing, with `problem`
// set ("--root needs a value"), when the last word is a flag that lacks one.
// GOption's own help and words are not used: the tools keep theirs.
std::optional<ReadCommandLine> readCommandLine(const std::vector<CommandLineFlag>& flags,
                                               const std::vector<std::string>& words,
                                               std::string& problem);

}  // namespace platform
