// cold-start-bench: how long the extension takes from a cold start to its first
// timeline, and how much memory it and the host's gallery take, read against
// processes that only start and read the same bytes.
//
// It publishes the demo player's sample snapshot and a cover through
// `demo-player` into a scratch device root, then runs each process N times and
// prints the median and the 90th percentile. Times are wall-clock from before
// the spawn to the last byte awaited; memory is the peak resident set (max RSS).
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

// After <cstdio>: it uses FILE without including it.
#include "tests/platform/imaging/ImageFixtures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kFamilies[] = {"systemSmall",          "systemMedium",        "systemLarge",
                                     "accessoryCircular", "accessoryRectangular", "accessoryInline"};

struct Options {
  int runs = 10;
  int coverSide = 0;  // 0: the sample cover from the source tree
  fs::path buildDir;
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "cold-start-bench: " << message << "\n";
  std::exit(1);
}

// One spawned process with its stdin and stdout on pipes (or stdout on /dev/null).
struct Child {
  pid_t pid = -1;
  int toChild = -1;
  int fromChild = -1;
  std::string buffered;
};

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
            bool captureOutput) {
  int input[2];
  int output[2] = {-1, -1};
  if (::pipe2(input, O_CLOEXEC) != 0) fail("pipe failed");
  if (captureOutput && ::pipe2(output, O_CLOEXEC) != 0) fail("pipe failed");
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    ::dup2(input[0], STDIN_FILENO);
    if (captureOutput) {
      ::dup2(output[1], STDOUT_FILENO);
    } else {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
    }
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(input[0]);
  if (captureOutput) ::close(output[1]);
  return Child{pid, input[1], output[0], {}};
}

std::string readLine(Child& child) {
  for (;;) {
    const auto newline = child.buffered.find('\n');
    if (newline != std::string::npos) {
      std::string line = child.buffered.substr(0, newline);
      child.buffered.erase(0, newline + 1);
      return line;
    }
    char chunk[1 << 16];
    const ssize_t got = ::read(child.fromChild, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) fail("the child closed its output before a whole line");
    child.buffered.append(chunk, static_cast<std::size_t>(got));
  }
}

void writeLine(const Child& child, const std::string& line) {
  const std::string text = line + "\n";
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = ::write(child.toChild, text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) fail("cannot write to the child");
    written += static_cast<std::size_t>(put);
  }
}

// Closes the pipes and reaps the child; it must have exited with status 0.
void finish(Child& child, const std::string& what) {
  if (child.toChild >= 0) ::close(child.toChild);
  if (child.fromChild >= 0) ::close(child.fromChild);
  int status = 0;
  if (::waitpid(child.pid, &status, 0) != child.pid) fail("waitpid failed");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(what + " did not exit with status 0");
}

// The process's own peak resident set in KiB, read while it is still alive.
// NOTE: not wait4's ru_maxrss, which also counts this tool's pages at fork time.
long peakResidentKiB(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void announcement(const std::string& line) {
  if (nlohmann::json::parse(line).value("protocol", 0) != 1) fail("not an announcement: " + line.substr(0, 300));
}

nlohmann::json okReply(const std::string& line, const std::string& what) {
  auto reply = nlohmann::json::parse(line);
  if (reply.value("ok", false) != true) fail(what + " was refused: " + line.substr(0, 300));
  return reply;
}

struct Sample {
  double milliseconds;
  long maxRssKiB;
};

struct Figures {
  std::string name;
  std::vector<Sample> samples;
};

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void print(const Figures& figures) {
  std::vector<double> times;
  std::vector<double> memory;
  for (const auto& sample : figures.samples) {
    times.push_back(sample.milliseconds);
    memory.push_back(static_cast<double>(sample.maxRssKiB) / 1024.0);
  }
  std::cout << std::left << std::setw(58) << figures.name << std::right << std::fixed << std::setprecision(2)
            << std::setw(10) << percentile(times, 0.5) << std::setw(10) << percentile(times, 0.9)
            << std::setprecision(1) << std::setw(12) << percentile(memory, 0.5) << std::setw(10)
            << *std::max_element(memory.begin(), memory.end()) << "\n";
}

// A baseline JPEG of side × side with a diagonal gradient.
void writeGradientJpeg(const fs::path& path, int side) {
  const platform::Data jpeg = imagefixtures::gradientJpeg(side);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  if (!out) fail("cannot write " + path.string());
}

void runToCompletion(const std::vector<std::string>& argv) {
  Child child = spawn(argv, {}, false);
  finish(child, argv[0]);
}

Options parseOptions(int argc, char** argv) {
  Options options;
  // The tool sits in <build>/bench/; the other programs are found from there.
  options.buildDir = fs::canonical("/proc/self/exe").parent_path().parent_path();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--runs" && hasValue) {
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--cover-side" && hasValue) {
      options.coverSide = std::max(0, std::atoi(argv[++i]));
    } else if (arg == "--build" && hasValue) {
      options.buildDir = argv[++i];
    } else {
      std::cerr << "usage: cold-start-bench [--runs N] [--cover-side PIXELS] [--build DIR]\n"
                   "  --cover-side  publish a generated baseline JPEG of that side instead of the sample cover\n";
      std::exit(arg == "--help" ? 0 : 2);
    }
  }
  return options;
}

// A scratch device root, removed at the end.
struct ScratchRoot {
  fs::path path;
  ScratchRoot() {
    std::string pattern = (fs::temp_directory_path() / "melodrift-cold-start-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp failed");
    path = pattern;
  }
  ~ScratchRoot() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  const fs::path extension = options.buildDir / "extension/melodrift-widget";
  const fs::path demoPlayer = options.buildDir / "examples/demo-player/demo-player";
  const fs::path widgetHost = options.buildDir / "platform/host/widget-host";
  const fs::path reference = options.buildDir / "bench/cold-start-reference";
  const fs::path source = MELODRIFT_BENCH_SOURCE_DIR;
  for (const auto& program : {extension, demoPlayer, widgetHost, reference}) {
    if (::access(program.c_str(), X_OK) != 0) fail("not built: " + program.string());
  }

  const ScratchRoot root;
  const fs::path device = root.path / "device";
  fs::path cover = source / "examples/demo-player/sample/cover.jpg";
  if (options.coverSide > 0) {
    cover = root.path / "cover.jpg";
    writeGradientJpeg(cover, options.coverSide);
  }
  runToCompletion({demoPlayer, "publish", "--root", device,
                   "--from", source / "examples/demo-player/sample/snapshot.json"});
  runToCompletion({demoPlayer, "artwork", "--root", device, cover});

  // The bytes a timeline needs: the suite's database and the shared cover.
  std::vector<std::string> sharedFiles;
  std::uintmax_t sharedBytes = 0;
  for (const auto& item : fs::recursive_directory_iterator(device)) {
    const auto name = item.path().filename().string();
    if (item.is_regular_file() && (name.find(".sqlite") != std::string::npos || name == "nowPlayingArtwork.jpg")) {
      sharedFiles.push_back(item.path());
      sharedBytes += item.file_size();
    }
  }
  if (sharedFiles.size() < 2) fail("the published suite or cover is missing under " + device.string());

  const std::vector<std::string> environment{"MELODRIFT_DEVICE_ROOT=" + device.string(),
                                             "MELODRIFT_WIDGET_EXTENSION=" + extension.string()};
  const std::string timelineRequest = R"({"id":1,"op":"timeline","kind":"NowPlayingWidget","family":"systemMedium"})";

  Figures timeline{"melodrift-widget: start to first timeline", {}};
  Figures views{"melodrift-widget: timeline, then the view of 6 families", {}};
  Figures readOnly{"reference: cold-start-reference reads the same files", {}};
  Figures cat{"reference: cat of the same files", {}};
  Figures gallery{"widget-host gallery (the host process alone)", {}};

  for (int run = 0; run < options.runs; ++run) {
    {
      const auto start = Clock::now();
      Child child = spawn({extension}, environment, true);
      announcement(readLine(child));
      writeLine(child, timelineRequest);
      okReply(readLine(child), "timeline");
      const double elapsed = millisecondsSince(start);
      timeline.samples.push_back({elapsed, peakResidentKiB(child.pid)});
      finish(child, "melodrift-widget");
    }
    {
      const auto start = Clock::now();
      Child child = spawn({extension}, environment, true);
      announcement(readLine(child));
      writeLine(child, timelineRequest);
      const auto entry = okReply(readLine(child), "timeline")["timeline"]["entries"].at(0);
      int id = 2;
      for (const char* family : kFamilies) {
        const nlohmann::json request{
            {"id", id++}, {"op", "view"}, {"kind", "NowPlayingWidget"}, {"family", family}, {"entry", entry}};
        writeLine(child, request.dump());
        okReply(readLine(child), std::string("view of ") + family);
      }
      const double elapsed = millisecondsSince(start);
      views.samples.push_back({elapsed, peakResidentKiB(child.pid)});
      finish(child, "melodrift-widget");
    }
    {
      std::vector<std::string> argv{reference};
      argv.insert(argv.end(), sharedFiles.begin(), sharedFiles.end());
      const auto start = Clock::now();
      Child child = spawn(argv, {}, true);
      // It prints the count, then waits for its stdin to close.
      if (std::stoull(readLine(child)) != sharedBytes) fail("the reference read other bytes");
      const double elapsed = millisecondsSince(start);
      readOnly.samples.push_back({elapsed, peakResidentKiB(child.pid)});
      finish(child, "cold-start-reference");
    }
    {
      std::vector<std::string> argv{"/bin/cat"};
      argv.insert(argv.end(), sharedFiles.begin(), sharedFiles.end());
      const auto start = Clock::now();
      Child timed = spawn(argv, {}, false);
      finish(timed, "cat");
      const double elapsed = millisecondsSince(start);
      // Its memory from a second run that, done with the files, waits on stdin ("-").
      argv.push_back("-");
      Child waiting = spawn(argv, {}, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      cat.samples.push_back({elapsed, peakResidentKiB(waiting.pid)});
      finish(waiting, "cat");
    }
    // A gallery takes seconds: three runs give its median.
    if (run < 3) {
      const auto start = Clock::now();
      Child child = spawn({widgetHost, "gallery", "--root", device, "-o", root.path / "gallery.png"}, environment,
                          false);
      // The host's own peak, sampled every 0.5 ms while it runs (its extension
      // is a process of its own, measured above).
      long hostPeakKiB = 0;
      const std::string status = "/proc/" + std::to_string(child.pid) + "/status";
      for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child.pid) {
          break;
        }
        std::ifstream file(status);
        for (std::string line; std::getline(file, line);) {
          if (line.rfind("VmHWM:", 0) == 0) hostPeakKiB = std::max(hostPeakKiB, std::atol(line.c_str() + 6));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      finish(child, "widget-host gallery");
      gallery.samples.push_back({millisecondsSince(start), hostPeakKiB});
    }
  }

  std::cout << "cover: " << (options.coverSide > 0 ? std::to_string(options.coverSide) + "x" +
                                                         std::to_string(options.coverSide) + " baseline JPEG"
                                                   : std::string("examples/demo-player/sample/cover.jpg"))
            << ", " << fs::file_size(cover) << " bytes; shared files read: " << sharedBytes << " bytes; "
            << options.runs << " runs; " << std::thread::hardware_concurrency() << " CPUs\n";
  std::cout << std::left << std::setw(58) << "process" << std::right << std::setw(10) << "ms p50" << std::setw(10)
            << "ms p90" << std::setw(12) << "MiB p50" << std::setw(10) << "MiB max" << "\n";
  for (const auto* figures : {&timeline, &views, &readOnly, &cat, &gallery}) print(*figures);
  return 0;
}
