#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace melodrift {

// Exit statuses of the demo player's commands.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs one demo-player command (the arguments after the program name):
// publish, artwork, clear or show, writing results to `out` and messages to
// `err`; returns the exit status.
int runDemoPlayer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace melodrift
