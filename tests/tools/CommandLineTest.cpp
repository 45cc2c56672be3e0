// The tools' command lines as a user meets them: exit statuses, messages,
// and what they leave on disk, from the real executables.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

// Runs the built tools and scripts as child processes and checks their exit status, their output
// and the files they leave. A test calls run, which is start followed by finish, or calls the two
// separately when it must act on a child that is still going. Both halves meet in the folder they
// are given: start sends the output to hidden files there, and finish waits, reads them and
// deletes them. The fixture publishes one track into a new device root before each test, so the
// tools have something to show.
extern char** environ;

namespace {

// The status stays -1 when the child could not be started or was ended by a signal. No exit status
// is negative, so a test expecting 0, 1 or 2 fails in those cases.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// A name that matches none of the comparisons ends up as scripts/demo, so a mistyped tool name
// runs the demo script instead of failing here.
std::string executable(const std::string& tool) {
  const std::string build = testsupport::binaryDirectory();
  if (tool == "widget-host") return build + "/widget-host/widget-host";
  if (tool == "demo-player") return build + "/apps/demo-player/demo-player";
  if (tool == "mpris-bridge") return build + "/apps/mpris-bridge/mpris-bridge";
  // The scripts around them: ./run and the demo it starts.
  return testsupport::sourceDirectory() + (tool == "run" ? "/run" : "/scripts/demo");
}

// Starts `tool arguments...` in `folder`, its output going to files there (its standard
// output to `standardOutput` instead, when one is given).
pid_t start(const std::string& tool, const std::vector<std::string>& arguments,
            const std::string& folder, std::vector<std::string> settings = {},
            int standardOutput = -1) {
  // These strings own the text that argv points into, so the vector must stay unchanged and alive
  // until the spawn. For the tool "run" with "--help", argv holds the script's full path, "--help"
  // and the closing null pointer.
  std::vector<std::string> words{executable(tool)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> env;
  // The tools' settings and language are the run's own: none comes from the test's environment.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: a variable that merely contains LANG= in its value is kept.
    const std::string_view variable(*entry);
    const bool dropped = variable.rfind("MELODRIFT_", 0) == 0 ||
                         variable.rfind("LC_ALL=", 0) == 0 ||
                         variable.rfind("LC_MESSAGES=", 0) == 0 || variable.rfind("LANG=", 0) == 0;
    if (!dropped) env.push_back(*entry);
  }
  // This must be added before the loop below takes pointers into the strings, because growing the
  // vector afterwards could move them. The parameter is a copy, so the pointers are writable and
  // stay valid until the function returns.
  settings.push_back("MELODRIFT_WIDGET_EXTENSION=" + testsupport::binaryDirectory() +
                     "/extension/melodrift-widget");
  for (auto& setting : settings) env.push_back(setting.data());
  env.push_back(nullptr);

  // The folder has to be an absolute path. The spawn actions run in the order they were added, so
  // the files are opened after the change of directory, and a relative folder would be looked up
  // inside itself.
  const std::string outPath = folder + "/.stdout", errPath = folder + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (standardOutput >= 0) {
    // The duplicate on standard output does not inherit close-on-exec. A caller can therefore open
    // its descriptor with O_CLOEXEC and the child still gets this one copy and no other.
    posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = -1;
  // The pid is set back to -1 because its content is unspecified after a failed spawn. Callers
  // test for a positive pid before they use it.
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// Waits for what `start` started and collects its exit status and output.
Outcome finish(pid_t child, const std::string& folder) {
  Outcome outcome;
  int status = 0;
  // The pid is checked first because waitpid takes -1 to mean any child, which could collect the
  // exit of an unrelated one.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    outcome.status = WEXITSTATUS(status);
  // No file when the standard output went elsewhere.
  if (std::filesystem::exists(folder + "/.stdout"))
    outcome.out = testsupport::readFile(folder + "/.stdout");
  outcome.err = testsupport::readFile(folder + "/.stderr");
  // Removing both files keeps one run's output out of the next. It matters most for a child whose
  // standard output goes elsewhere: it makes no .stdout, and an old one would be taken for its
  // own.
  std::filesystem::remove(folder + "/.stdout");
  std::filesystem::remove(folder + "/.stderr");
  return outcome;
}

// Blocks until the tool ends. The output files have fixed names, so a tool run while another child
// is still going needs a folder of its own, or it would truncate and then delete the other's
// output.
Outcome run(const std::string& tool, const std::vector<std::string>& arguments,
            const std::string& folder, std::vector<std::string> settings = {}) {
  return finish(start(tool, arguments, folder, std::move(settings)), folder);
}

// A device root with something published, a regular file, and a name that is neither.
class CommandLine : public testing::Test {
 protected:
  // Only the plain file is made here; the device folder is left for publish to create, and
  // missing() must never come into being. A failed publish is fatal, so the test body does not run
  // on an empty root.
  void SetUp() override {
    std::ofstream(root.path() + "/file") << "not a folder";
    ASSERT_EQ(run("demo-player", {"publish", "--root", device(), "--title", "T", "--artist", "A"},
                  root.path())
                  .status,
              0);
  }
  std::string device() const { return root.path() + "/device"; }
  std::string missing() const { return root.path() + "/missing"; }
  std::string file() const { return root.path() + "/file"; }

  // GoogleTest builds a new fixture for each test, so nothing published or written by one is seen
  // by the next. The tools learn of this root only through the arguments and settings a test
  // passes.
  testsupport::TemporaryDeviceRoot root;
};

// One command line and what must come of it. The placeholders are replaced in the arguments as
// they are, and in the message with the path escaped for the regular expression.
struct UsageCase {
  const char* tool;
  std::vector<std::string>
      arguments;  // {device}, {missing} and {file} stand for the fixture's paths
  int status;
  const char* stream;   // "out" or "err": where `message` is expected
  const char* message;  // a regular expression, found somewhere in that stream
};

// Each row runs one tool to its end. Status 2 goes with a command line that is refused, and 1 with
// one that is accepted and then fails, such as a picture to be written in {missing}.
TEST_F(CommandLine, UsageAndErrorsGiveTheStatusAndAMessageThatSaysWhy) {
  // In these patterns [^]* spans line breaks, which a dot does not, so one expression can ask for
  // several options of a help text in their order. Rows that name x.png all expect a failure; a
  // successful one would trip the check after each run that no such file exists.
  const UsageCase cases[] = {
      {"widget-host", {"--version"}, 0, "out", R"(^widget-host \d+\.\d+\.\d+\n$)"},
      {"widget-host", {"--help"}, 0, "out", "commands:[^]*serve"},
      {"widget-host", {}, 2, "err", "^usage: widget-host"},
      {"widget-host", {"bogus"}, 2, "err", "unknown command bogus"},
      {"widget-host", {"--root", "{device}", "timeline"}, 2, "err", "The command comes first"},
      {"widget-host",
       {"render", "--root", "{device}", "--bogus"},
       2,
       "err",
       "unknown argument --bogus\nTry 'widget-host render --help'\\.\n$"},
      {"widget-host", {"timeline", "--root={device}", "--family=systemSmall"}, 0, "out", "^entry "},
      {"widget-host", {"timeline", "--family"}, 2, "err", "timeline: --family needs a value\n"},
      {"widget-host", {"timeline", "--", "x"}, 2, "err", "timeline: unknown argument --\n"},
      {"widget-host", {"timeline", "--bogus=1"}, 2, "err", "timeline: unknown argument --bogus\n"},
      {"widget-host",
       {"render", "--root", "{device}", "--family", "systemSmall", "--scale", "4", "-o", "x.png"},
       2,
       "err",
       "--scale takes 1, 2 or 3, not '4'"},
      {"widget-host",
       {"tap", "--root", "{device}", "--family", "systemSmall", "--at", "500,-5"},
       0,
       "out",
       "^nothing: no button and no link at 500,-5 \\(the widget is 158×158 points\\)\n$"},
      // No host application listens on the fixture's root: the deep link goes nowhere.
      {"widget-host",
       {"tap", "--root", "{device}", "--family", "systemMedium", "--at", "10,10"},
       1,
       "err",
       "^widget-host tap: start the host application"},
      {"widget-host",
       {"render", "--help"},
       0,
       "out",
       "--family F +the family: systemSmall, systemMedium, systemLarge, accessoryCircular, "
       "accessoryRectangular, accessoryInline \\(required\\)[^]*--scale 1\\|2\\|3 +pixels per "
       "point "
       "\\(default 3\\)[^]*--device NAME +the phone whose sizes are drawn: phone-390, "
       "[^]*\\(default "
       "phone-390\\)[^]*-o FILE.png +.*- writes it to standard output"},
      {"widget-host", {"timeline", "--help"}, 0, "out", "\\(default systemMedium\\)"},
      {"widget-host",
       {"serve", "--help"},
       0,
       "out",
       "--port N +.*\\(default 8390\\)[^]*--device NAME"},
      {"widget-host",
       {"desktop", "--help"},
       0,
       "out",
       "--family F +a family to show, repeatable[^]*\\(default systemMedium\\)[^]*--keep-above +.*"
       "on X11; Wayland has no portable way"},
      {"widget-host",
       {"desktop", "--root", "{device}", "--family", "systemSmall", "--family", "big"},
       2,
       "err",
       "^widget-host desktop: unknown family big; the families are systemSmall, "},
      {"widget-host",
       {"render", "--root", "{device}", "--family", "big", "-o", "x.png"},
       2,
       "err",
       "unknown family big; the families are systemSmall, "},
      {"widget-host",
       {"render", "--root", "{device}", "--family", "systemSmall", "--device", "tv", "-o", "x.png"},
       2,
       "err",
       "unknown device tv; the devices are phone-390, "},
      {"widget-host",
       {"render", "--root", "{device}", "--family", "systemSmall", "--at", "noon", "-o", "x.png"},
       2,
       "err",
       "--at takes a moment in ISO 8601 .* not 'noon'"},
      {"widget-host",
       {"render", "--root", "{device}", "--family", "systemSmall", "-o", "{missing}/x.png"},
       1,
       "err",
       "^widget-host: cannot write {missing}/x.png: No such file or directory\n$"},
      {"widget-host",
       {"render", "--root", "{device}", "--family", "systemSmall", "-o", "{file}/x.png"},
       1,
       "err",
       "cannot write {file}/x.png: Not a directory"},
      {"widget-host",
       {"watch", "--root", "{device}", "--family", "systemSmall", "-o", "{missing}/x.png"},
       1,
       "err",
       "^widget-host watch: cannot write {missing}/x.png: No such file or directory\n$"},
      {"widget-host",
       {"watch", "--root", "{device}", "--family", "systemSmall", "-o", "-"},
       2,
       "err",
       "-o needs a file"},
      {"widget-host",
       {"timeline", "--root", "{missing}"},
       1,
       "err",
       "^widget-host timeline: the device root {missing} does not exist\n$"},
      {"widget-host", {"widgets", "--root", ""}, 2, "err", "widgets: --root needs a directory\n"},
      {"widget-host",
       {"render", "--root", "{file}", "--family", "systemSmall", "-o", "x.png"},
       1,
       "err",
       "the device root {file} is not a directory"},
      {"widget-host",
       {"serve", "--root", "{device}", "--host", "nowhere.invalid", "--port", "0"},
       1,
       "err",
       "^widget-host serve: cannot resolve nowhere.invalid: "},
      {"widget-host",
       {"serve", "--root", "{device}", "--port", "abc"},
       2,
       "err",
       "--port takes a number from 0 to 65535, not 'abc'"},
      {"widget-host", {"serve", "--root", "{device}", "--port", "80x"}, 2, "err", "not '80x'"},
      {"widget-host",
       {"serve", "--root", "{device}", "--host="},
       2,
       "err",
       "--host needs an address"},
      {"widget-host", {"serve", "--root", "{device}", "--port", "65536"}, 2, "err", "not '65536'"},
      {"widget-host",
       {"widgets", "--root", "{device}", "--locale", "de_DE.UTF-8"},
       0,
       "out",
       "name: Jetzt läuft"},
      {"widget-host",
       {"widgets", "--root", "{device}", "--locale", "x/../y"},
       2,
       "err",
       "--locale x/\\.\\./y is not a locale name"},
      {"widget-host",
       {"gallery", "--root", "{device}", "--also", "systemMedium", "-o", "x.png"},
       2,
       "err",
       "--also takes FAMILY@LOCALE or FAMILY@MODE"},
      {"widget-host",
       {"gallery", "--root", "{device}", "--also", "systemSmall@tinted@vibrant", "-o", "x.png"},
       2,
       "err",
       "--also takes FAMILY@LOCALE or FAMILY@MODE"},
      {"widget-host",
       {"render", "--root", "{device}", "--family", "systemSmall", "--mode", "Vibrant", "-o",
        "x.png"},
       2,
       "err",
       "--mode takes fullColor, vibrant, tinted, not 'Vibrant'"},
      {"run", {"--help"}, 0, "out", "^usage: ./run COMMAND[^]*doctor"},
      {"run",
       {"demo", "--help"},
       0,
       "out",
       "^  demo \\[--once\\] \\[--port N\\] .*\n.*default 8390"},
      {"run", {"bogus"}, 2, "err", "unknown command bogus"},
      {"run", {"fuzz", "abc"}, 2, "err", "fuzz takes a number of seconds, not 'abc'"},
      {"run", {"format", "--check", "{missing}/x.cpp"}, 2, "err", "no such file {missing}/x.cpp"},
      {"demo",
       {"--check", "--port", "abc"},
       2,
       "err",
       "--port takes a number from 0 to 65535, not 'abc'"},
      {"demo", {"--check", "--colour"}, 2, "err", "unknown argument --colour\nusage: \\./run demo"},
      {"demo-player", {"--version"}, 0, "out", R"(^demo-player \d+\.\d+\.\d+\n$)"},
      {"demo-player", {}, 2, "err", "^usage: demo-player"},
      {"demo-player", {"--help"}, 0, "out", "--version[^]*MELODRIFT_DEVICE_ROOT"},
      {"demo-player", {"publish", "--help"}, 0, "out", "--updated-at WHEN .*ISO 8601"},
      {"demo-player",
       {"show", "--root", "{missing}"},
       1,
       "err",
       "^demo-player: the device root {missing} does not exist\n$"},
      {"demo-player",
       {"clear", "--root", "{missing}"},
       1,
       "err",
       "^demo-player: the device root {missing} does not exist\n$"},
      {"demo-player",
       {"show", "--root", "{file}"},
       1,
       "err",
       "the device root {file} is not a directory"},
      {"demo-player",
       {"artwork", "--root", "{device}", "{missing}/cover.jpg"},
       1,
       "err",
       "^demo-player: cannot read {missing}/cover.jpg: No such file or directory\n$"},
      {"demo-player",
       {"run", "--root", "{device}", "--playlist", "{missing}/list.json"},
       1,
       "err",
       "cannot read the playlist {missing}/list.json: No such file or directory"},
      {"demo-player",
       {"run", "--root", "{device}", "--playlist", "{device}"},
       1,
       "err",
       "cannot read the playlist {device}: Is a directory"},
      {"demo-player",
       {"run", "--root", "{device}", "--playlist", "{file}"},
       1,
       "err",
       "^demo-player: {file} is not a playlist: a playlist is a JSON object"},
      {"demo-player", {"run", "--bogus"}, 2, "err", "--bogus\nTry 'demo-player run --help'"},
      {"demo-player", {"publish", "-h"}, 0, "out", "^usage: demo-player publish"},
      {"mpris-bridge", {"--version"}, 0, "out", R"(^mpris-bridge \d+\.\d+\.\d+\n$)"},
      {"mpris-bridge", {"-h"}, 0, "out", "^usage: mpris-bridge[^]*MELODRIFT_DEVICE_ROOT"},
      {"mpris-bridge", {"--player"}, 2, "err", "--player needs a value\nTry 'mpris-bridge --help'"},
      {"demo-player",
       {"publish", "--root", "{device}", "--title", "T", "--artist", "A", "--updated-at",
        "tomorrow"},
       2,
       "err",
       "--updated-at needs now, an ISO 8601 moment .* not 'tomorrow'"},
  };
  const auto substitute = [this](std::string text, bool quoted) {
    for (const auto& [name, path] :
         {std::pair{"{device}", device()}, {"{missing}", missing()}, {"{file}", file()}}) {
      // The replacement puts a backslash before each character that is special in a pattern, so
      // /tmp/a.b/file becomes /tmp/a\.b/file and its dot matches only a dot.
      const std::string value =
          quoted ? std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") : path;
      // The search goes on behind the inserted path rather than at its start, so a path that
      // happened to contain the placeholder would not be expanded again without end.
      for (auto at = text.find(name); at != std::string::npos;
           at = text.find(name, at + value.size())) {
        text.replace(at, std::string(name).size(), value);
      }
    }
    return text;
  };
  for (const UsageCase& usage : cases) {
    std::vector<std::string> arguments;
    std::string line = usage.tool;
    for (const auto& argument : usage.arguments) {
      arguments.push_back(substitute(argument, false));
      // The trace keeps the placeholders, so a failure shows the row as it stands in the table and
      // not with a temporary path that differs on each run.
      line += " " + argument;
    }
    SCOPED_TRACE(line);
    // The tool works inside the fixture's root, which is where a relative x.png would land and
    // where the check below looks for it.
    const Outcome outcome = run(usage.tool, arguments, root.path());
    EXPECT_EQ(outcome.status, usage.status) << outcome.err;
    const std::string& stream = std::string(usage.stream) == "out" ? outcome.out : outcome.err;
    EXPECT_TRUE(std::regex_search(stream, std::regex(substitute(usage.message, true))))
        << usage.stream << ": " << stream;
    // Nothing is made of what was missing, and nothing is left behind on failure.
    EXPECT_FALSE(std::filesystem::exists(missing()));
    EXPECT_FALSE(std::filesystem::exists(root.path() + "/x.png"));
  }
}

TEST_F(CommandLine, TheDemoFailsWithoutAnAddressWhenTheServerCannotListen) {
  // A port that is taken for as long as the demo runs.
  const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero from the initialisation, so bind picks a free one and getsockname reads it
  // back into the same structure. Listening on it until the demo has ended keeps the demo's server
  // from getting it.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
  // The device root goes in as a setting because start strips the inherited MELODRIFT_ variables.
  // The first argument tells the script which build tree to use.
  const Outcome demo = run(
      "demo", {testsupport::binaryDirectory(), "--port", std::to_string(ntohs(address.sin_port))},
      root.path(), {"MELODRIFT_DEVICE_ROOT=" + device()});
  ::close(taken);
  EXPECT_NE(demo.status, 0);
  // The address must not be announced: a reader would open a page served by nobody, or by whatever
  // else holds the port.
  EXPECT_EQ(demo.out.find("open http"), std::string::npos) << demo.out;
  EXPECT_NE(demo.err.find("demo: widget-host failed to start"), std::string::npos) << demo.err;
}

TEST_F(CommandLine, ServeListensOnHostNamesAndTheIPv6Loopback) {
  // The name localhost may resolve to either loopback address, so both are accepted. An IPv6
  // address is printed in brackets whether or not it was given in them, since a URL needs them to
  // tell the address from the port.
  const std::pair<const char*, const char*> cases[] = {
      {"localhost", R"(^serving http://(127\.0\.0\.1|\[::1\]):\d+/)"},
      {"::1", R"(^serving http://\[::1\]:\d+/)"},
      {"[::1]", R"(^serving http://\[::1\]:\d+/)"},
      {"127.0.0.1", R"(^serving http://127\.0\.0\.1:\d+/)"},
  };
  for (const auto& [host, serving] : cases) {
    SCOPED_TRACE(host);
    // Port 0 lets the system choose, so the cases cannot clash with a server already running; the
    // pattern therefore takes any digits as the port.
    const pid_t server = start(
        "widget-host", {"serve", "--root", device(), "--host", host, "--port", "0"}, root.path());
    // The check has to be fatal: kill with -1 would send the signal to every process this user may
    // signal.
    ASSERT_GT(server, 0);
    // Until it says where it listens, or ends; ctest's time limit bounds the wait.
    while (testsupport::readFile(root.path() + "/.stdout").find('\n') == std::string::npos &&
           ::waitpid(server, nullptr, WNOHANG) == 0) {
      ::usleep(20'000);
    }
    ::kill(server, SIGTERM);
    // The server was asked to end by SIGTERM, and a process killed by that signal would leave the
    // status at -1. Expecting 0 below therefore proves that it caught the signal and exited by
    // itself.
    const Outcome outcome = finish(server, root.path());
    EXPECT_TRUE(std::regex_search(outcome.out, std::regex(serving))) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.status, 0) << outcome.err;
  }
}

TEST_F(CommandLine, PicturesGoToStandardOutputOrToAFileMadeWithTheUmask) {
  // Not to a terminal, though: there a PNG is noise.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // A pseudo-terminal stands in for a user's screen. The device at its other end can be opened
  // only after grantpt and unlockpt, hence the order of these calls.
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  // This end is what a program sees as a terminal. O_NOCTTY keeps it from becoming the controlling
  // terminal of the test process.
  const int screen = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(screen, 0);
  // Standard output goes to the terminal here, so no .stdout is made and the outcome's text is
  // empty; the refusal has to be read from standard error.
  const Outcome onScreen = finish(
      start("widget-host", {"render", "--root", device(), "--family", "systemSmall", "-o", "-"},
            root.path(), {}, screen),
      root.path());
  ::close(screen);
  ::close(terminal);
  EXPECT_EQ(onScreen.status, 2);
  EXPECT_NE(onScreen.err.find("which is a terminal; pipe it"), std::string::npos) << onScreen.err;

  // Without a descriptor of its own, standard output is a regular file, which is enough for the
  // tool not to see a terminal.
  const Outcome piped =
      run("widget-host", {"render", "--root", device(), "--family", "systemSmall", "-o", "-"},
          root.path());
  ASSERT_EQ(piped.status, 0) << piped.err;
  // These eight bytes are the PNG signature. Finding them at the very start also shows that no
  // message was printed ahead of the picture.
  EXPECT_EQ(piped.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // A dash taken as a file name would have left a file called "-" in the working folder.
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/-"));

  // The child inherits the mask, so it is changed only around this one run and put back before the
  // first assertion that could leave the test early.
  const mode_t previous = ::umask(027);
  const Outcome written =
      run("widget-host", {"gallery", "--root", device(), "--scale", "1", "-o", "sheet.png"},
          root.path());
  ::umask(previous);
  ASSERT_EQ(written.status, 0) << written.err;
  struct stat info {};
  ASSERT_EQ(::stat((root.path() + "/sheet.png").c_str(), &info), 0);
  // A file asked for with mode 0666 under the mask 027 ends up as 0640. The mode of a private
  // temporary file, such as 0600, would show that the umask had been passed over.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // The temporary file beside it was renamed, not left.
  for (const auto& entry : std::filesystem::directory_iterator(root.path())) {
    EXPECT_NE(entry.path().filename().string().rfind(".sheet.png.", 0), 0u) << entry.path();
  }
}

TEST_F(CommandLine, WatchRewritesItsPictureOnlyWhenItChangesAndStopsAtOnce) {
  const std::string picture = root.path() + "/watched.png";
  // Each write is a new file renamed over the last: a new inode says the picture was rewritten.
  const auto inode = [&picture]() -> ino_t {
    // Gives 0 while there is no picture, which is how the wait for the first one below can tell
    // that it has arrived.
    struct stat info {};
    return ::stat(picture.c_str(), &info) == 0 ? info.st_ino : 0;
  };
  const pid_t watch =
      start("widget-host", {"watch", "--root", device(), "--family", "systemMedium", "-o", picture},
            root.path());
  ASSERT_GT(watch, 0);
  ASSERT_TRUE(testsupport::eventually([&] { return inode() != 0; }, std::chrono::seconds(10)));
  const ino_t first = inode();
  // The fixture's track has no live bar: nothing changes, so nothing is written.
  ::usleep(2'500'000);
  // The pause before this is long enough for a watch that redraws every second or two to have
  // given itself away by a new inode.
  EXPECT_EQ(inode(), first) << "rewritten though nothing changed";

  // A publish is drawn at once; a playing track's bar then moves the picture on its own.
  const std::string publisher = root.path() + "/publisher";
  std::filesystem::create_directory(publisher);
  ASSERT_EQ(run("demo-player",
                {"publish", "--root", device(), "--title", "U", "--artist", "A", "--playing",
                 "--duration", "20"},
                publisher)
                .status,
            0);
  // The first change comes from the publish. The second wait, measured from that new inode, has no
  // publish behind it, so only the moving bar can satisfy it.
  ASSERT_TRUE(testsupport::eventually([&] { return inode() != first; }, std::chrono::seconds(3)));
  const ino_t published = inode();
  EXPECT_TRUE(
      testsupport::eventually([&] { return inode() != published; }, std::chrono::seconds(3)))
      << "the live bar's next step was not drawn";

  // Paused, it sleeps until the clock's next minute; a stop ends that sleep. The stop is
  // sent at least six seconds before the minute, so that a watch that waited could not pass.
  const std::string reload = "reload (the host application published)";
  const auto reloads = [&] {
    // The watch's output can be read while it runs because start sends it to a file, which stays
    // until finish is called at the end of the test.
    const std::string out = testsupport::readFile(root.path() + "/.stdout");
    int count = 0;
    for (auto at = out.find(reload); at != std::string::npos; at = out.find(reload, at + 1))
      ++count;
    return count;
  };
  ASSERT_EQ(
      run("demo-player",
          {"publish", "--root", device(), "--title", "U", "--artist", "A", "--duration", "20"},
          publisher)
          .status,
      0);
  // The publish in SetUp came before the watch began, so the two made in this test are the ones
  // counted. Waiting for the second makes sure that the watch has noticed the paused track before
  // its stop is timed.
  ASSERT_TRUE(testsupport::eventually([&] { return reloads() == 2; }, std::chrono::seconds(10)));
  using namespace std::chrono;
  // The remainder is the time gone since the last full minute. At 57 seconds the sleep lasts 60 -
  // 57 + 1 = 4 seconds and ends one second into the next minute; at 54 or less at least six are
  // left and nothing is slept.
  const auto intoMinute = system_clock::now().time_since_epoch() % minutes(1);
  if (intoMinute > seconds(54)) std::this_thread::sleep_for(minutes(1) - intoMinute + seconds(1));
  const auto stopping = steady_clock::now();
  ::kill(watch, SIGTERM);
  const Outcome outcome = finish(watch, root.path());
  // Three seconds is half of the six guaranteed above, so a slow machine has some room while a
  // watch that slept on to the minute still fails. The steady clock keeps a change of the system
  // time out of the measurement.
  EXPECT_LT(steady_clock::now() - stopping, seconds(3)) << "it waited for its next wake-up";
  EXPECT_EQ(outcome.status, 0) << outcome.err;
}

TEST_F(CommandLine, TheWidgetsLanguageIsTheFlagsElseThatOfThePosixVariables) {
  struct Row {
    std::vector<std::string> arguments;
    std::vector<std::string> settings;
    const char* name;
  };
  // The rows go up in precedence: LANG alone decides, LC_ALL beats LANG, and the flag beats
  // LC_ALL. The last has none of them and gets English, which holds on a machine set to another
  // language because start removes the inherited variables.
  const Row rows[] = {
      {{}, {"LANG=he_IL.UTF-8"}, "name: מתנגן כעת"},
      {{}, {"LANG=he_IL.UTF-8", "LC_ALL=fr_FR.UTF-8"}, "name: À l’écoute"},
      {{"--locale", "ja"}, {"LC_ALL=fr_FR.UTF-8"}, "name: 再生中"},
      {{}, {}, "name: Now Playing"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> arguments{"widgets", "--root", device()};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    SCOPED_TRACE(row.name);
    const Outcome outcome = run("widget-host", arguments, root.path(), row.settings);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find(row.name), std::string::npos) << outcome.out;
  }
}

TEST_F(CommandLine, TheGalleryCanShowAFamilyOnceMoreInAnotherLanguageOrMode) {
  // A PNG's width is the first word of its header chunk.
  const auto width = [this](const std::string& name) {
    // The eight signature bytes, the chunk's length and its type come first, so the width is at
    // bytes 16 to 19, highest byte first. The bytes 00 00 01 52 give 338.
    const std::string png = testsupport::readFile(root.path() + "/" + name);
    // Twenty-four bytes reach to the end of the height. A shorter file gives a width of 0 instead
    // of a read past its end.
    if (png.size() < 24) return 0u;
    unsigned value = 0;
    // The cast to unsigned char matters for bytes from 0x80 up, which as a signed char would be
    // extended with ones and spoil the higher bytes of the value.
    for (int i = 16; i < 20; ++i) value = value << 8 | static_cast<unsigned char>(png[i]);
    return value;
  };
  for (const auto& [name, also] :
       {std::pair{"plain.png", ""}, std::pair{"also.png", "systemMedium@ar"},
        std::pair{"tinted.png", "systemMedium@tinted"},
        std::pair{"both.png", "systemMedium@ar@fullColor"}}) {
    std::vector<std::string> arguments{"gallery", "--root", device(), "--scale", "1", "-o", name};
    // The plain sheet has no extra and gets no flag at all, which makes it the base the other
    // widths are measured against. At scale 1 a point is one pixel, so widths in points can be
    // compared directly.
    if (*also != '\0') arguments.insert(arguments.end(), {"--also", also});
    const Outcome outcome = run("widget-host", arguments, root.path());
    ASSERT_EQ(outcome.status, 0) << outcome.err;
  }
  // The medium family (338 pt wide on the standard phone) and a gap more on the home-screen row.
  EXPECT_EQ(width("also.png"), width("plain.png") + 338 + 24);
  EXPECT_EQ(width("tinted.png"), width("also.png"));
  // A language and a mode in one value describe a single extra picture. Were they drawn as two,
  // this sheet would be wider than the one with the language alone.
  EXPECT_EQ(width("both.png"), width("also.png"));
}

TEST_F(CommandLine, TimesAreShownInISO8601BesideTheStoredSeconds) {
  // The moment is given with an offset of two hours, so 14:00 has to come back as 12:00 in UTC;
  // ignoring the offset would show.
  ASSERT_EQ(run("demo-player",
                {"publish", "--root", device(), "--title", "T", "--artist", "A", "--updated-at",
                 "2026-05-01T14:00:00+02:00"},
                root.path())
                .status,
            0);
  const Outcome shown = run("demo-player", {"show", "--root", device()}, root.path());
  // The stored number counts seconds from the start of 2001 in UTC: 9251 days of 86400 seconds up
  // to 1 May 2026, and 43200 more for noon.
  EXPECT_NE(shown.out.find(R"("updatedAt": 799329600.0)"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(R"("updatedAtISO8601": "2026-05-01T12:00:00.000Z")"), std::string::npos)
      << shown.out;
  const Outcome timeline = run("widget-host", {"timeline", "--root", device()}, root.path());
  ASSERT_EQ(timeline.status, 0) << timeline.err;
  // The entries depend on the time of the run, so only their form is checked: a UTC moment with
  // milliseconds, followed by an opening bracket.
  EXPECT_TRUE(std::regex_search(timeline.out,
                                std::regex(R"(^entry \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \()")));
}

}  // namespace
