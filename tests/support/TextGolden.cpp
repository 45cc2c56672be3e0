/*
 * Compares a text with its golden file, or rewrites the golden when updating is switched on. On a
 * mismatch the actual text is saved to a temporary directory first, because diff needs two files
 * on disk, and the failure message carries both that path and the diff.
 */
#include "tests/support/TextGolden.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/TestSupport.h"

namespace testsupport {
namespace {

// Kept after the run so the mismatch can be looked at or copied over by hand.
std::filesystem::path writeActual(const std::filesystem::path& golden, const std::string& text) {
  const auto directory = std::filesystem::temp_directory_path() / "melodrift-actual-goldens";
  std::filesystem::create_directories(directory);
  const auto path = directory / golden.filename();
  // The unnamed stream closes at the end of this statement, so the text is flushed before diff
  // opens the file. A golden of the same file name overwrites the earlier copy.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// `diff -u expected actual`, run without a shell so that no path is ever parsed as a command.
std::string unifiedDiff(const std::filesystem::path& expected,
                        const std::filesystem::path& actual) {
  int fds[2];
  if (::pipe(fds) != 0) return "(no diff: pipe failed)";
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execlp("diff", "diff", "-u", expected.c_str(), actual.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string diff;
  char buffer[4096];
  // End of file comes only once every write end is closed, the parent's own included. Draining the
  // pipe before waitpid matters too: diff would block on a full pipe and never exit.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) diff.append(buffer, n);
  ::close(fds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return diff;
}

}  // namespace

void expectMatchesTextGolden(const std::filesystem::path& golden, const std::string& actual) {
  if (updatingGoldens()) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << actual;
    SUCCEED() << "rewrote " << golden;
    return;
  }
  // A fatal assertion returns from this function only; the calling test carries on.
  ASSERT_TRUE(std::filesystem::exists(golden))
      << golden << " is missing; run ./run update-goldens and review the result";
  const std::string expected = readFile(golden.string());
  if (actual == expected) return;
  const auto actualPath = writeActual(golden, actual);
  ADD_FAILURE() << golden.filename() << " differs from its golden (actual kept in " << actualPath
                << "):\n"
                << unifiedDiff(golden, actualPath);
}

}  // namespace testsupport
