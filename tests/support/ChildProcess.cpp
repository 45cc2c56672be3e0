/*
 * Starts programs with fork and exec, waits for them by polling, and searches PATH. Once a child
 * has been reaped its wait status is stored, and waiting, terminating and killing all consult that
 * first, so a process id is not signalled again after the kernel may have reused it. Running a
 * command to its end builds on the same class, with a temporary file to collect the output.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support/TestSupport.h"

namespace testsupport {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& outputPath,
                           int extraDescriptor) {
  // execvp wants a null-terminated array of mutable pointers. These borrow the strings of `argv`,
  // and filling the array before the fork keeps allocation out of the child.
  std::vector<char*> arguments;
  for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Dies with the test, whatever ends it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would ever come; a changed
    // parent id reveals that case.
    if (::getppid() != parent) ::_exit(127);
    const int output = ::open(outputPath.empty() ? "/dev/null" : outputPath.c_str(),
                              O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (output >= 0) {
      ::dup2(output, STDOUT_FILENO);
      ::dup2(output, STDERR_FILENO);
    }
    const int input = ::open("/dev/null", O_RDONLY);
    if (input >= 0) ::dup2(input, STDIN_FILENO);
    // Clears close-on-exec so the descriptor stays open in the new program under the same number.
    // If execvp then fails, the child exits with 127, which the parent sees as a wait status.
    if (extraDescriptor >= 0) ::fcntl(extraDescriptor, F_SETFD, 0);
    ::execvp(arguments[0], arguments.data());
    ::_exit(127);
  }
}

ChildProcess::~ChildProcess() { kill(); }

// A zero limit makes a single check without sleeping; a child found to have ended is reaped by it.
bool ChildProcess::running() { return !waitForExit(std::chrono::milliseconds(0)); }

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The body runs before the deadline is tested, so even a zero limit asks once. The value stored
  // is the raw wait status, to be read with WIFEXITED and its kin.
  do {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      return status_;
    }
    if (limit.count() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::optional<int> ChildProcess::terminate() {
  if (!status_) ::kill(pid_, SIGTERM);
  return waitForExit(std::chrono::seconds(5));
}

void ChildProcess::kill() {
  // A pid of -1 passed to kill would signal every process the user may signal, so an unset id must
  // stop here.
  if (status_ || pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  status_ = status;
}

CommandResult runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  char pattern[] = "/tmp/melodrift-command-XXXXXX";
  const int file = ::mkstemp(pattern);
  if (file < 0) throw std::runtime_error("mkstemp failed");
  ::close(file);
  std::optional<int> status;
  {
    // Leaving this scope kills and reaps a child that overran the limit, so it writes nothing more
    // once the file is read.
    ChildProcess child(argv, pattern);
    status = child.waitForExit(limit);
  }
  // An exit with 3 gives 3; a timeout or death by a signal gives -1.
  CommandResult result{status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, readFile(pattern)};
  std::filesystem::remove(pattern);
  return result;
}

std::optional<std::string> findProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // For "/a:/b" the start goes 0, 3, 6: the last entry has no colon, so its end is clamped to the
  // size 5, and 6 ends the loop.
  while (start <= directories.size()) {
    const std::size_t colon = std::min(directories.find(':', start), directories.size());
    const std::string candidate = directories.substr(start, colon - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = colon + 1;
  }
  return std::nullopt;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit,
                const std::function<void()>& between) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    if (between) between();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last check, for a condition that came true during the final sleep.
  return done();
}

}  // namespace testsupport
