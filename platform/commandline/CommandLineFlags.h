#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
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
// switch's is empty), every flag in the order given (for flags that repeat),
// and the words that are no flag it knows, in order (an unknown flag among
// them as it was given; "--" and all after it).
struct ReadCommandLine {
  std::map<std::string, std::string> values;
  std::vector<std::pair<std::string, std::string>> inOrder;
  std::vector<std::string> rest;
};

struct CommandLineRules {
  // A flag that takes a value, followed by a word that starts with "--", lacks
  // its value ("--title=--x" still gives one).
  bool flagLikeValuesAreMissing = false;
};

// Reads `words` with GLib's GOption: "--name value", "--name=value", "-o value";
// a flag's value is the next word, whatever it is (unless `rules` say
// otherwise). Nothing, with `problem` set in the tools' words, when a flag
// lacks its value ("--root needs a value") or a switch is given one
// ("--playing takes no value"). GOption's own help and words are not used.
std::optional<ReadCommandLine> readCommandLine(const std::vector<CommandLineFlag>& flags,
                                               const std::vector<std::string>& words,
                                               std::string& problem, CommandLineRules rules = {});

}  // namespace platform
