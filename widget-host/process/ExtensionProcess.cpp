/*
 * Starts a child program with pipes on its stdin and stdout, exchanges lines with it and ends it.
 * spawn makes both pipes, gives the child its ends and hands the host's ends to the private
 * constructor. waitForExit and kill share waitStatus_, which is set once the child has been
 * reaped; from then on neither touches the process id again. The destructor kills a child that
 * still runs, so an orderly end needs closeInput and then waitForExit before it.
 */
#include "widget-host/process/ExtensionProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform {
namespace {

// A dead extension must show as a failed write, not kill the host; the child
// gets the default disposition back at spawn.
void ignoreBrokenPipes() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// A deadline already past gives 0 and not a negative number, which poll would take as waiting
// without end. Parts of a millisecond are dropped, so 0.9 ms left also counts as passed.
int millisecondsUntil(ExtensionProcess::Deadline deadline) {
  const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return remaining.count() > 0 ? static_cast<int>(remaining.count()) : 0;
}

std::vector<std::string> childEnvironment(const ExtensionProcess::Environment& overrides) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text(*variable);
    bool overridden = false;
    for (const auto& [name, value] : overrides) {
      // The longer size makes the index of '=' valid, and the '=' itself keeps longer names apart:
      // an override of PATH drops "PATH=/bin" but keeps "PATHS=/bin".
      if (text.size() > name.size() && text.substr(0, name.size()) == name &&
          text[name.size()] == '=') {
        overridden = true;
      }
    }
    if (!overridden) variables.emplace_back(text);
  }
  for (const auto& [name, value] : overrides) variables.push_back(name + "=" + value);
  return variables;
}

}  // namespace

std::unique_ptr<ExtensionProcess> ExtensionProcess::spawn(const std::string& executable,
                                                          const Environment& environment,
                                                          std::size_t maximumLineBytes,
                                                          std::string& error) {
  ignoreBrokenPipes();
  int toChild[2];
  int fromChild[2];
  // Close-on-exec keeps these descriptors out of other children. A stray copy of the writing end
  // would keep this child from seeing the end of its input after closeInput.
  if (::pipe2(toChild, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  if (::pipe2(fromChild, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(toChild[0]);
    ::close(toChild[1]);
    return nullptr;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates made in the child do not carry the close-on-exec flag, so its stdin and stdout
  // survive the exec while the original descriptors close.
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> variables = childEnvironment(environment);
  std::vector<char*> envp;
  // envp points into the strings of `variables`, so that vector must stay unchanged until
  // posix_spawn has returned.
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string program = executable;
  char* argv[] = {program.data(), nullptr};

  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  // posix_spawn returns its error number instead of setting errno. The child's ends are closed in
  // the host on either path: a writing end kept here would hide the end of the child's output.
  if (spawned != 0) {
    error = "cannot start the extension " + executable + ": " + std::strerror(spawned);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    return nullptr;
  }
  // Non-blocking both ways, so that every wait goes through poll and its deadline.
  ::fcntl(toChild[1], F_SETFL, ::fcntl(toChild[1], F_GETFL) | O_NONBLOCK);
  ::fcntl(fromChild[0], F_SETFL, ::fcntl(fromChild[0], F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<ExtensionProcess>(
      new ExtensionProcess(pid, toChild[1], fromChild[0], maximumLineBytes));
}

ExtensionProcess::ExtensionProcess(pid_t pid, int input, int output, std::size_t maximumLineBytes)
    : pid_(pid), input_(input), output_(output), reader_(output, maximumLineBytes) {}

ExtensionProcess::~ExtensionProcess() {
  kill();
  closeInput();
  ::close(output_);
}

// After a false result, part of the line may already be in the pipe, so another line would be
// joined to that fragment.
bool ExtensionProcess::writeLine(std::string_view line, Deadline deadline) {
  if (input_ < 0) return false;
  std::string text(line);
  text.push_back('\n');
  std::string_view rest(text);
  while (!rest.empty()) {
    const ssize_t written = ::write(input_, rest.data(), rest.size());
    if (written > 0) {
      rest.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    // An interrupted write is simply repeated. A full pipe goes on to poll, and other errors, such
    // as a reader that is gone, end the attempt.
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd descriptor{.fd = input_, .events = POLLOUT, .revents = 0};
    const int timeout = millisecondsUntil(deadline);
    if (timeout == 0) return false;
    // When poll times out the loop tries one last write, then finds no time left and returns
    // false.
    if (::poll(&descriptor, 1, timeout) < 0 && errno != EINTR) return false;
  }
  return true;
}

LineReader::Result ExtensionProcess::readLine(Deadline deadline) { return reader_.next(deadline); }

void ExtensionProcess::closeInput() {
  if (input_ >= 0) {
    ::close(input_);
    input_ = -1;
  }
}

// Nothing is also returned when waitpid itself fails, not just when the deadline passes.
std::optional<int> ExtensionProcess::waitForExit(Deadline deadline) {
  for (;;) {
    if (waitStatus_) return waitStatus_;
    int status = 0;
    const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
    if (reaped == pid_) {
      waitStatus_ = status;
      continue;
    }
    if (reaped < 0 && errno != EINTR) return std::nullopt;
    if (millisecondsUntil(deadline) == 0) return std::nullopt;
    // No portable way to poll a child's exit here; look again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void ExtensionProcess::kill() {
  // A reaped process id can be given to another process, so no signal may be sent once the status
  // is known.
  if (waitStatus_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return;
  }
  waitStatus_ = status;
}

// Takes the raw status from waitpid, not an exit code: on Linux 768 reads as "exited with status
// 3" and 9 as killed by signal 9.
std::string ExtensionProcess::describeWaitStatus(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           ::strsignal(WTERMSIG(status)) + ")";
  }
  return "ended with wait status " + std::to_string(status);
}

}  // namespace platform
