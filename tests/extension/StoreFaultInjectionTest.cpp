/*
 * Checks that the store and the provider keep their promises when the file system refuses access.
 * Mode bits do not bind root, so each test body runs in a forked child that first gives up root's
 * rights. A failed check in the child would not reach the parent's test runner, so the body
 * gathers faults in Findings and the text travels back through a pipe. The exit status tells apart
 * a finished run, a failed one and an environment where the modes do not hold.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "extension/timeline/NowPlayingWidgetProvider.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Data.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

using platform::Data;

// The unprivileged account root drops to, so that mode bits hold.
constexpr uid_t kNobody = 65534;
// The exit status of a child that found mode bits not enforced.
constexpr int kModesIgnored = 77;

constexpr platform::Date kNow(760000000.5);

// Differs from kLater in title and playing state, among others, so a load shows which of the two
// records survived.
const NowPlayingWidgetSnapshot kPublished("Glass Harbour", "The Lanterns", "Tidewater", true, 42.5,
                                          200, platform::Date(759999000), false, {}, "Hi-Res");
const NowPlayingWidgetSnapshot kLater("Salt Lines", "The Lanterns", "", false, 0, 180,
                                      platform::Date(759999500), true, {}, std::nullopt);

// What a child found wrong, one line per fault.
class Findings {
 public:
  // Text is added only for a fault, so an empty text means that every check held.
  void expect(bool holds, const std::string& what) {
    if (!holds) text_ += what + "\n";
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The walk enters a directory after its mode was changed, so the directory mode must keep read and
// search rights or the walk fails beneath it.
void setModes(const std::string& root, std::filesystem::perms directories,
              std::filesystem::perms files) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::filesystem::permissions(entry.path(), entry.is_directory() ? directories : files);
  }
  std::filesystem::permissions(root, directories);
}

std::set<std::string> entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Tries a real creation instead of reading the mode bits, since a privileged process can create
// files in spite of them. The probe is removed again so that it does not show up in a later
// listing.
bool canCreateIn(const std::string& directory) {
  const std::string probe = directory + "/probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// Runs `check` in a child without root's power over mode bits (as nobody when
// this process is root) and reports its findings; skips when the modes do
// not hold even so. `check` returns false when they do not.
void runWithModesEnforced(const std::string& root, const std::function<bool(Findings&)>& check) {
  int pipe[2];
  // Made before the fork so that both processes hold its ends.
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe[0]);
    if (::geteuid() == 0) {
      // Ownership is handed over while the process is still root. The child needs it to publish
      // its first state and to change modes, and the owner bits apply to it only as owner.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        ::lchown(entry.path().c_str(), kNobody, kNobody);
      }
      // Groups and group id go before the user id, because after setuid the process may no longer
      // change them.
      if (::chown(root.c_str(), kNobody, kNobody) != 0 || ::setgroups(0, nullptr) != 0 ||
          ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(kModesIgnored);
      }
    }
    Findings findings;
    // Nothing may escape into the test runner, which this child also holds.
    try {
      // _exit ends the child without running destructors or exit handlers, so the fixture's
      // teardown is left to the parent.
      if (!check(findings)) ::_exit(kModesIgnored);
    } catch (const std::exception& error) {
      findings.expect(false, std::string("threw: ") + error.what());
    }
    const std::string& text = findings.text();
    // An incomplete report exits with 1, which the parent treats as a failure instead of trusting
    // a cut-off text.
    const bool sent =
        ::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe[1]);
  std::string report;
  char buffer[512];
  // read() returns 0 once every write end is closed: the parent's was closed above, the child's
  // goes when it exits. Reading comes before waitpid so that a long report cannot leave the child
  // blocked on a full pipe.
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
  ::close(pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died";
  // Must come before the check for 0, which would turn an unsuitable environment into a failure.
  if (WEXITSTATUS(status) == kModesIgnored) GTEST_SKIP() << "mode bits are not enforced here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(report, "");
}

class StoreFaultInjectionTest : public ::testing::Test {
 protected:
  testsupport::TemporaryDeviceRoot root_;
  platform::ScopedFixedClock clock_{kNow};
};

TEST_F(StoreFaultInjectionTest, AReadOnlyDeviceRootKeepsTheEarlierStateAndReportsNoSuccess) {
  runWithModesEnforced(root_.path(), [&](Findings& findings) {
    NowPlayingWidgetStore::save(kPublished);
    NowPlayingWidgetStore::saveArtworkData(Data::fromString("old cover"));
    // Looked up while the root is still writable.
    const auto container = NowPlayingWidgetStore::containerURL()->path();
    using std::filesystem::perms;
    // Directories become 0500 and files 0400: everything stays readable, but creating, renaming or
    // deleting an entry is refused.
    setModes(root_.path(), perms::owner_read | perms::owner_exec, perms::owner_read);
    if (canCreateIn(root_.path()) || canCreateIn(container)) return false;
    // Names as they stand before the refused writes, so that a leftover temporary file would be
    // noticed.
    const auto before = entries(container);

    const auto artwork = *NowPlayingWidgetStore::artworkURL();
    findings.expect(!Data::fromString("new").write(artwork, Data::WritingOptions::atomic),
                    "an atomic write into a read-only container was reported as done");
    NowPlayingWidgetStore::save(kLater);
    NowPlayingWidgetStore::saveArtworkData(Data::fromString("new cover"));
    // save() hands back no result here, so its failure is judged by what loads afterwards.
    findings.expect(NowPlayingWidgetStore::load() == kPublished,
                    "a failed save lost or replaced the earlier record");
    findings.expect(NowPlayingWidgetStore::loadArtworkData() == Data::fromString("old cover"),
                    "a failed artwork write lost or replaced the earlier artwork");
    NowPlayingWidgetStore::clear();
    findings.expect(NowPlayingWidgetStore::load() == kPublished, "a failed clear lost the record");
    findings.expect(NowPlayingWidgetStore::loadArtworkData() == Data::fromString("old cover"),
                    "a failed clear lost the artwork");
    findings.expect(entries(container) == before, "a failed write left something behind");
    return true;
  });
}

TEST_F(StoreFaultInjectionTest,
       AnUnreadableDeviceRootGivesEmptyAndNoArtworkWhilePlaceholderAnswers) {
  runWithModesEnforced(root_.path(), [&](Findings& findings) {
    NowPlayingWidgetStore::save(kPublished);
    NowPlayingWidgetStore::saveArtworkData(Data::fromString("cover"));
    // Without search permission on the root, nothing below it can be reached, whatever the modes
    // further down allow.
    std::filesystem::permissions(root_.path(), std::filesystem::perms::none);
    // If the path can still be looked up, the mode is being ignored and the run counts as skipped.
    if (::access((root_.path() + "/Preferences").c_str(), F_OK) == 0) return false;

    const NowPlayingWidgetEntry fallback(kNow, NowPlayingWidgetSnapshot::empty(), std::nullopt);
    findings.expect(NowPlayingWidgetStore::load() == NowPlayingWidgetSnapshot::empty(),
                    "load of an unreadable root is not empty");
    findings.expect(!NowPlayingWidgetStore::loadArtworkData(),
                    "artwork of an unreadable root is not absent");
    const NowPlayingWidgetProvider provider;
    findings.expect(provider.placeholder({}) == fallback, "placeholder did not answer");
    // Counted because a callback that never ran would leave no finding of its own.
    int answers = 0;
    provider.getTimeline({}, [&](const platform::Timeline<NowPlayingWidgetEntry>& timeline) {
      ++answers;
      findings.expect(timeline.entries() == std::vector<NowPlayingWidgetEntry>{fallback},
                      "the timeline does not carry the fallback entry");
    });
    findings.expect(answers == 1, "the timeline was not given exactly once");
    return true;
  });
}

}  // namespace
}  // namespace melodrift
