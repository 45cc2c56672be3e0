#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "widget-host/main/WidgetHostCommand.h"

namespace platform {
namespace {

// The window is a program of its own, so that every other command runs
// without loading GTK (and on a machine that has none).
constexpr const char* kWindowProgram = "widget-host-desktop";

}  // namespace

int runDesktopCommand(const SubcommandFlags& arguments, std::ostream& /*out*/, std::ostream& err) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string program = (self.parent_path() / kWindowProgram).string();
  // The window program takes widget-host's own command line, so it is started as this one was.
  std::vector<std::string> words{kWindowProgram, "desktop"};
  words.insert(words.end(), arguments.words.begin(), arguments.words.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  err.flush();
  ::execv(program.c_str(), argv.data());
  err << "widget-host desktop: cannot run " << program << ": " << std::strerror(errno)
      << " (it is built and installed beside widget-host)\n";
  return 1;
}

}  // namespace platform
