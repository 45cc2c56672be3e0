// `cmake --install` into a staging prefix, checked as a desktop user's
// system would use it: the units verify, man finds the pages, bash completes,
// the launcher entry is valid.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::runCommand;

// The installation happens once for the whole suite, because SetUpTestSuite runs before the first
// test and the tests then read the same stage and the same result. Each test starts by asserting
// installed_.status, so a failed installation is reported with cmake's own output instead of a
// trail of missing files. Tests also write beside usr in the stage (runtime, home-screen.url,
// serve.out), so a new test needs names of its own there.
class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // This has to come before the installation, since prefix() dereferences stage_. The stage is
    // static because googletest builds a new fixture object for each test.
    stage_ = new testsupport::TemporaryDeviceRoot();
    installed_ =
        runCommand({"cmake", "--install", testsupport::binaryDirectory(), "--prefix", prefix()},
                   std::chrono::seconds(60));
  }
  static void TearDownTestSuite() {
    delete stage_;
    stage_ = nullptr;
  }
  // Valid only between SetUpTestSuite and TearDownTestSuite. The same string is the install prefix
  // and the start of the ExecStart paths the tests expect in the units.
  static std::string prefix() { return stage_->path() + "/usr"; }

  static inline testsupport::TemporaryDeviceRoot* stage_ = nullptr;
  // The status starts at -1, so the tests' check against 0 cannot pass unless an installation has
  // really run.
  static inline testsupport::CommandResult installed_{-1, {}};
};

TEST_F(InstallTest, PutsTheToolsTheExtensionItsCataloguesUnitsPagesAndCompletionsInPlace) {
  ASSERT_EQ(installed_.status, 0) << installed_.output;
  for (const char* file :
       {"bin/widget-host", "bin/demo-player", "bin/mpris-bridge",
        "libexec/melodrift/melodrift-widget",
        "libexec/melodrift/locale/de/LC_MESSAGES/Localizable.mo",
        "libexec/melodrift/locale/ja/LC_MESSAGES/Localizable.mo",
        "lib/systemd/user/melodrift-mpris-bridge.service",
        "lib/systemd/user/melodrift-home-screen.service", "share/man/man1/widget-host.1",
        "share/man/man1/demo-player.1", "share/man/man1/mpris-bridge.1",
        "share/bash-completion/completions/widget-host",
        "share/bash-completion/completions/demo-player",
        "share/bash-completion/completions/mpris-bridge", "bin/widget-host-desktop",
        "lib/systemd/user/melodrift-widget-desktop.service",
        "share/applications/melodrift-widget.desktop",
        "share/icons/hicolor/scalable/apps/melodrift-widget.svg"}) {
    // EXPECT rather than ASSERT, so one run names each file that is absent. A directory with the
    // right name does not count.
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix() + "/" + file)) << file;
  }
  // The installed host finds the installed extension.
  const auto widgets =
      runCommand({prefix() + "/bin/widget-host", "widgets", "--root", stage_->path()});
  EXPECT_NE(widgets.output.find("NowPlayingWidget"), std::string::npos) << widgets.output;
}

// The units are checked twice: systemd-analyze judges them as a whole, then the text is searched
// for the staged tool paths. The colon at the end of MANPATH makes man add its default search path
// after the staged pages, so documentation outside the stage is found too.
TEST_F(InstallTest, TheUnitsVerifyAndNameTheInstalledTools) {
  ASSERT_EQ(installed_.status, 0) << installed_.output;
  const std::string runtime = stage_->path() + "/runtime";
  // The mode create_directory gives depends on the umask, so chmod follows to set exactly 0700,
  // the mode the XDG base directory specification asks of a runtime directory.
  std::filesystem::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  const std::string units = prefix() + "/lib/systemd/user/";
  // man must find the units' documentation: the staged pages stand in for the system's.
  const auto verified =
      runCommand({"env", "XDG_RUNTIME_DIR=" + runtime,
                  "MANPATH=" + prefix() + "/share/man:", "systemd-analyze", "--user", "verify",
                  units + "melodrift-mpris-bridge.service", units + "melodrift-home-screen.service",
                  units + "melodrift-widget-desktop.service"},
                 std::chrono::seconds(30));
  EXPECT_EQ(verified.status, 0) << verified.output;
  // The newline is part of the match, so a longer tool name or an extra argument after
  // mpris-bridge fails.
  EXPECT_NE(testsupport::readFile(units + "melodrift-mpris-bridge.service")
                .find("ExecStart=" + prefix() + "/bin/mpris-bridge\n"),
            std::string::npos);
  // systemd replaces %t with the runtime directory when it loads the unit, so the installed file
  // must still hold it literally.
  EXPECT_NE(testsupport::readFile(units + "melodrift-home-screen.service")
                .find("ExecStart=" + prefix() +
                      "/bin/widget-host serve --address-file %t/melodrift-home-screen.url\n"),
            std::string::npos);
}

TEST_F(InstallTest, TheWindowHasAValidLauncherEntryAndAUnitOfTheGraphicalSession) {
  ASSERT_EQ(installed_.status, 0) << installed_.output;
  const auto entry = runCommand(
      {"desktop-file-validate", prefix() + "/share/applications/melodrift-widget.desktop"});
  EXPECT_EQ(entry.status, 0) << entry.output
                             << " (desktop-file-validate: run scripts/install-deps)";
  // desktop-file-validate can print hints and warnings and still exit with 0, so the status alone
  // would let them pass.
  EXPECT_EQ(entry.output, "") << "no hint either";
  const std::string unit =
      testsupport::readFile(prefix() + "/lib/systemd/user/melodrift-widget-desktop.service");
  EXPECT_NE(unit.find("ExecStart=" + prefix() + "/bin/widget-host desktop\n"), std::string::npos)
      << unit;
  EXPECT_NE(unit.find("WantedBy=graphical-session.target"), std::string::npos) << unit;
}

// Port 0 lets the kernel choose a free port, so the test cannot collide with a running service.
// The real address is then known only from the address file, which may hold the token, while the
// captured output may name that file but not the token.
TEST_F(InstallTest, TheHomeScreenServiceKeepsItsSecretOutOfTheJournal) {
  ASSERT_EQ(installed_.status, 0) << installed_.output;
  const std::string addressFile = stage_->path() + "/home-screen.url";
  const std::string printed = stage_->path() + "/serve.out";
  testsupport::ChildProcess serve({prefix() + "/bin/widget-host", "serve", "--port", "0", "--root",
                                   stage_->path(), "--address-file", addressFile},
                                  printed);
  // The service starts in its own process, so the test polls for the file before reading it.
  ASSERT_TRUE(testsupport::eventually([&] { return std::filesystem::exists(addressFile); }));
  const std::string address = testsupport::readFile(addressFile);
  // With a start position of 0, rfind can match only at the beginning, which makes this a test of
  // the prefix.
  EXPECT_EQ(address.rfind("http://127.0.0.1:", 0), 0u) << address;
  EXPECT_NE(address.find("/?token="), std::string::npos) << address;
  struct stat info {};
  ASSERT_EQ(::stat(addressFile.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode; what remains must be read and write for the
  // owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Waiting for the path to be printed gives the next check its meaning: an output file that is
  // still empty would hold no token either.
  ASSERT_TRUE(testsupport::eventually(
      [&] { return testsupport::readFile(printed).find(addressFile) != std::string::npos; }));
  EXPECT_EQ(testsupport::readFile(printed).find("token"), std::string::npos)
      << testsupport::readFile(printed);
}

TEST_F(InstallTest, ManPagesComeFromEachToolsHelpAndCompletionsComplete) {
  ASSERT_EQ(installed_.status, 0) << installed_.output;
  struct Row {
    const char* tool;
    const char* inPage;    // a flag of its --help, as help2man writes it
    const char* words;     // the command line so far
    const char* expected;  // what completion offers
  };
  // In the man page source a hyphen of a flag is written \-, so the literal "\\-\\-root" searches
  // for \-\-root. Each last word is a beginning that completion has to finish: "se" must become
  // "serve".
  for (const Row& row :
       {Row{"widget-host", "\\-\\-root", "widget-host se", "serve"},
        Row{"demo-player", "\\-\\-root", "demo-player pub", "publish"},
        Row{"mpris-bridge", "\\-\\-ignore\\-player", "mpris-bridge --ign", "--ignore-player"}}) {
    SCOPED_TRACE(row.tool);
    const std::string page = testsupport::readFile(prefix() + "/share/man/man1/" + row.tool + ".1");
    EXPECT_NE(page.find(".TH"), std::string::npos);
    EXPECT_NE(page.find(row.inPage), std::string::npos) << page.substr(0, 400);
    // With -l man reads the given file instead of searching for a page, and -P cat stands in for a
    // pager that could wait for a key.
    const auto shown =
        runCommand({"man", "-l", "-P", "cat", prefix() + "/share/man/man1/" + row.tool + ".1"});
    EXPECT_NE(shown.output.find(row.tool), std::string::npos) << shown.output.substr(0, 200);
    // Plays the part of bash on a press of Tab. For "widget-host se", COMP_WORDS has two elements
    // and COMP_CWORD is 1, the index of "se". The sed command cuts the function's name out of what
    // complete -p prints, and the shell then runs that name as a command. It runs in the same
    // shell, not in a subshell, so the COMPREPLY it fills is still there for echo.
    const std::string script = "PATH=" + prefix() + "/bin:$PATH; source " + prefix() +
                               "/share/bash-completion/completions/" + row.tool + "; COMP_WORDS=(" +
                               row.words +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]}-1));"
                               " $(complete -p " +
                               row.tool +
                               " | sed 's/.*-F \\([^ ]*\\).*/\\1/');"
                               " echo \"${COMPREPLY[*]}\"";
    const auto completed = runCommand({"bash", "-c", script});
    // The whole output is compared, so a second candidate or a stray message fails as well.
    EXPECT_EQ(completed.output, std::string(row.expected) + "\n") << script;
  }
}

}  // namespace
