// `cmake --install` into a staging prefix: the programs, the launcher entry, the icon and the
// user units where a desktop and systemd look for them, and accepted by the tools that read them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto installed = testsupport::runCommand(
        {"cmake", "--install", testsupport::binaryDirectory(), "--prefix", prefix()},
        std::chrono::seconds(60));
    ASSERT_EQ(installed.status, 0) << installed.output;
  }

  std::string prefix() const { return staging_.path() + "/prefix"; }

  // Programs a check needs, each with the package that brings it.
  static std::string program(const std::string& name) {
    const auto found = testsupport::findProgram(name);
    if (!found) ADD_FAILURE() << name << " is missing: run scripts/install-deps";
    return found.value_or(name);
  }

  testsupport::TemporaryDeviceRoot staging_;
};

TEST_F(InstallTest, TheWindowHasALauncherEntryAnIconAndAUserUnit) {
  for (const char* file :
       {"bin/widget-host", "bin/widget-host-desktop", "share/applications/melodrift-widget.desktop",
        "share/icons/hicolor/scalable/apps/melodrift-widget.svg",
        "lib/systemd/user/melodrift-widget-desktop.service"}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(fs::is_regular_file(prefix() + "/" + file));
  }

  const auto entry =
      testsupport::runCommand({program("desktop-file-validate"),
                               prefix() + "/share/applications/melodrift-widget.desktop"});
  EXPECT_EQ(entry.status, 0) << entry.output;
  EXPECT_EQ(entry.output, "") << "no hint either";

  const std::string unit = prefix() + "/lib/systemd/user/melodrift-widget-desktop.service";
  EXPECT_NE(testsupport::readFile(unit).find("ExecStart=" + prefix() + "/bin/widget-host desktop"),
            std::string::npos)
      << "the unit runs the installed program";
  // The user manager's checks run without a session: they need only a runtime folder of their own.
  const std::string runtime = staging_.path() + "/runtime";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const auto verified =
      testsupport::runCommand({program("systemd-analyze"), "--user", "verify", unit});
  EXPECT_EQ(verified.status, 0) << verified.output;
}

}  // namespace
