// cold-start-bench: how long the extension takes from a cold start to its first
// timeline, and how much memory it and the host's gallery take, read against
// processes that only start and read the same bytes.
//
// It publishes the demo player's sample snapshot and a cover through
// `demo-player` into a scratch device root, then runs each process N times and
// prints the median and the 90th percentile. Times are wall-clock from before
// the spawn to the last byte awaited; memory is the peak resident set (max RSS).
//
// The gallery is timed on every processor the tool may use and pinned to
// fewer (--processors, 2 by default: what CI machines have), and with
// --before BUILD also the gallery of another build, run by run in turn, so
// both sides come from the same sitting.
//
// With --bare-read PROGRAM (a bare C reader: start, read each named file
// whole, exit), the extension's start to its first timeline is also timed in
// interleaved pairs with that reader spawned on every file under the device
// root, on every processor and pinned, and the ratio of the medians printed.
//
// Like the host, it writes the timeline request right after the spawn, before
// it reads the announcement: the extension finds it waiting.
#include <fcntl.h>
#include <sched.h>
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
#include "platform/foundation/ProcessorCount.h"
#include "platform/foundation/URL.h"
#include "tests/platform/imaging/ImageFixtures.h"

// Publishes one record and cover, then spawns the measured programs run after run and collects a
// Sample of time and memory for each into one Figures per table row. An extension child passes
// through spawn, an exchange of JSON lines by readLine and writeLine, a memory reading, and
// finish, which reaps it. The reading must come before finish, because the kernel drops the memory
// fields of a process that has exited. A refused timeline does not stop the tool: it is reported,
// and the view and gallery measurements are skipped from then on.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The families with their size in points on the standard 390-point phone,
// drawn at @3x as the host does by default.
struct FamilySize {
  const char* family;
  double width;
  double height;
};
// The order matters: main takes index 2 as systemLarge for its warm view request.
constexpr FamilySize kFamilies[] = {
    {"systemSmall", 158, 158},     {"systemMedium", 338, 158},        {"systemLarge", 338, 354},
    {"accessoryCircular", 72, 72}, {"accessoryRectangular", 160, 72}, {"accessoryInline", 234, 26}};
constexpr double kScale = 3;

// A view request for the entry the timeline gave under `entryId`.
nlohmann::json viewRequest(int id, const FamilySize& size, const nlohmann::json& entryId) {
  // nlohmann turns a list of pairs that each start with a string into an object. The size stays in
  // points and the scale travels beside it: 158 points at 3 are 474 pixels.
  return {{"id", id},
          {"op", "view"},
          {"kind", "NowPlayingWidget"},
          {"family", size.family},
          {"entry", entryId},
          {"scale", kScale},
          {"size", {{"width", size.width}, {"height", size.height}}}};
}

struct Options {
  int runs = 10;
  int coverSide = 0;           // 0: the sample cover from the source tree
  std::size_t coverBytes = 0;  // 0: the cover as made; else grown to this size
  int coverNoise = 0;          // 0: a smooth gradient; else noise of this amplitude on it
  std::size_t queue = 3;       // tracks queued in the published record
  std::size_t titleBytes = 0;  // 0: the sample's title
  bool gallery = true;
  bool galleryOnly = false;
  int galleryRuns = 3;
  int processors = 2;  // the gallery is also timed pinned to this many processors
  fs::path buildDir;
  fs::path beforeBuildDir;  // empty: no before side
  fs::path bareRead;        // empty: no pairs against a bare reader
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "cold-start-bench: " << message << "\n";
  std::exit(1);
}

// One spawned process with its stdin and stdout on pipes (or stdout on /dev/null).
struct Child {
  // A plain record with no destructor: each spawned child has to be passed to finish once, or its
  // pipes stay open and it is left unreaped. A descriptor of -1 is not open, and finish skips it.
  pid_t pid = -1;
  int toChild = -1;
  int fromChild = -1;
  // What was read beyond the last returned line; readLine starts from it next time.
  std::string buffered;
};

// The first `count` processors of this process's affinity.
cpu_set_t firstProcessors(int count) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) fail("sched_getaffinity failed");
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &chosen);
      ++taken;
    }
  }
  return chosen;
}

// Spawned with `affinity`, the child runs only on those processors (and so do its children).
Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
            bool captureOutput, const cpu_set_t* affinity = nullptr) {
  int input[2];
  int output[2] = {-1, -1};
  if (::pipe2(input, O_CLOEXEC) != 0) fail("pipe failed");
  if (captureOutput && ::pipe2(output, O_CLOEXEC) != 0) fail("pipe failed");
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable)
    environment.emplace_back(*variable);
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
    if (affinity != nullptr && ::sched_setaffinity(0, sizeof *affinity, affinity) != 0)
      ::_exit(126);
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

// Returns the next line without its newline, blocking until one is whole. A single read may bring
// half a line or several: with "a\nb" buffered it returns "a" and keeps "b".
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
    // A signal interrupted the call before any data came, so nothing is lost by trying again.
    if (got < 0 && errno == EINTR) continue;
    // End of file is a failure even with part of a line buffered, since callers parse whole lines.
    if (got <= 0) fail("the child closed its output before a whole line");
    child.buffered.append(chunk, static_cast<std::size_t>(got));
  }
}

// A pipe may accept only part of a long line, so the loop goes on from the byte where the last
// write stopped.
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
  // Closing stdin comes before the wait: a child that reads until end of file, such as cat with
  // "-", would otherwise never exit and waitpid would block.
  if (child.toChild >= 0) ::close(child.toChild);
  if (child.fromChild >= 0) ::close(child.fromChild);
  int status = 0;
  if (::waitpid(child.pid, &status, 0) != child.pid) fail("waitpid failed");
  // The exit status means something only after a normal exit, so death by a signal is tested
  // first.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(what + " did not exit with status 0");
}

// The process's own peak resident set in KiB, read while it is still alive.
// NOTE: not wait4's ru_maxrss, which also counts this tool's pages at fork time.
long peakResidentKiB(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(file, line);) {
    // The label is six characters long; atol skips the blanks after it and stops at the unit, so
    // "VmHWM:   5120 kB" gives 5120.
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  // Also the answer for a process that has exited but is not yet reaped, as its status has no such
  // line.
  return 0;
}

// The clock is steady, so a change of the system time during a run does not distort the figure.
double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Checks the line the extension prints before it gets any request. A missing protocol reads as 0
// and fails too.
void announcement(const std::string& line) {
  if (nlohmann::json::parse(line).value("protocol", 0) != 1)
    fail("not an announcement: " + line.substr(0, 300));
}

nlohmann::json okReply(const std::string& line, const std::string& what) {
  // A reply without "ok" counts as refused. The message quotes at most 300 characters, as a line
  // can be very long.
  auto reply = nlohmann::json::parse(line);
  if (reply.value("ok", false) != true) fail(what + " was refused: " + line.substr(0, 300));
  return reply;
}

// How many bitmaps a view archive holds: the cover, when it is drawn.
int bitmapsIn(const nlohmann::json& node) {
  // An object whose "bitmap" member is itself an object adds one, then the values below it are
  // searched. A node with a bitmap and one child with a bitmap gives 2.
  int count = node.is_object() && node.contains("bitmap") && node["bitmap"].is_object() ? 1 : 0;
  if (node.is_structured()) {
    for (const auto& child : node) count += bitmapsIn(child);
  }
  return count;
}

struct Sample {
  double milliseconds;
  long maxRssKiB;
};

// One row of the final table. Without samples, print writes a note in place of numbers.
struct Figures {
  std::string name;
  std::vector<Sample> samples;
};

// Picks an existing value without interpolating. For ten values, 0.5 gives index 5, the sixth
// smallest, and 0.9 gives 8.6, cut to 8, the ninth. The list is taken by value because it is
// sorted here. It must not be empty, or size() - 1 wraps around.
double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index =
      static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void print(const Figures& figures) {
  if (figures.samples.empty()) {
    std::cout << std::left << std::setw(62) << figures.name
              << "  not measured (refused or skipped)\n";
    return;
  }
  std::vector<double> times;
  std::vector<double> memory;
  for (const auto& sample : figures.samples) {
    times.push_back(sample.milliseconds);
    memory.push_back(static_cast<double>(sample.maxRssKiB) / 1024.0);
  }
  std::cout << std::left << std::setw(62) << figures.name << std::right << std::fixed
            << std::setprecision(2) << std::setw(10) << percentile(times, 0.5) << std::setw(10)
            << percentile(times, 0.9) << std::setprecision(1) << std::setw(12)
            << percentile(memory, 0.5) << std::setw(10)
            << *std::max_element(memory.begin(), memory.end()) << "\n";
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write " + path.string());
}

// The sample record with the queue and title the options ask for.
nlohmann::json publishedRecord(const fs::path& sample, const Options& options) {
  std::ifstream in(sample);
  nlohmann::json record = nlohmann::json::parse(in);
  // Built apart from the record, because the loop still reads the original tracks; they are
  // replaced only afterwards.
  nlohmann::json queue = nlohmann::json::array();
  for (std::size_t i = 0; i < options.queue; ++i) {
    // Goes round the sample's tracks as often as needed. With three of them, track 4 copies number
    // 1 and its title ends in " 4".
    const auto& model = record["upcomingTracks"][i % record["upcomingTracks"].size()];
    queue.push_back({{"title", model["title"].get<std::string>() + " " + std::to_string(i)},
                     {"artist", model["artist"]}});
  }
  record["upcomingTracks"] = std::move(queue);
  if (options.titleBytes > 0) {
    std::string title;
    while (title.size() < options.titleBytes) title += "Lanterns Over Tidewater ";
    // The loop adds 24 bytes at a time and may overshoot: for 100 it reaches 120, and this cuts
    // the title to exactly 100. The phrase is ASCII, so no character is split.
    title.resize(options.titleBytes);
    record["title"] = title;
  }
  return record;
}

// For the untimed publishing steps: the output is discarded, and a status other than 0 ends the
// tool.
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
    } else if (arg == "--cover-noise" && hasValue) {
      options.coverNoise = std::clamp(std::atoi(argv[++i]), 0, 255);
    } else if (arg == "--cover-bytes" && hasValue) {
      options.coverBytes = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--queue" && hasValue) {
      options.queue = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--title-bytes" && hasValue) {
      options.titleBytes = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--no-gallery") {
      options.gallery = false;
    } else if (arg == "--gallery-only") {
      options.galleryOnly = true;
    } else if (arg == "--gallery-runs" && hasValue) {
      options.galleryRuns = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--processors" && hasValue) {
      options.processors = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--before" && hasValue) {
      options.beforeBuildDir = argv[++i];
    } else if (arg == "--bare-read" && hasValue) {
      options.bareRead = argv[++i];
    } else if (arg == "--build" && hasValue) {
      options.buildDir = argv[++i];
    } else {
      std::cerr
          << "usage: cold-start-bench [--runs N] [--cover-side PIXELS] [--cover-noise AMPLITUDE]\n"
             "                        [--cover-bytes N] [--queue N] [--title-bytes N] "
             "[--no-gallery]\n"
             "                        [--gallery-only] [--gallery-runs N] [--processors N]\n"
             "                        [--build DIR] [--before DIR] [--bare-read PROGRAM]\n"
             "  --cover-side   publish a generated baseline JPEG of that side instead of the "
             "sample cover\n"
             "  --cover-noise  add noise of that amplitude (1-255) to the generated cover, so its\n"
             "                 file is large because its pixels are, not its comments\n"
             "  --cover-bytes  grow the cover to N bytes with comment segments\n"
             "  --queue        queue N tracks in the published record (default 3, the sample's)\n"
             "  --title-bytes  publish a title of N bytes\n"
             "  --gallery-only time only widget-host gallery (default: 3 runs; --gallery-runs N)\n"
             "  --processors   also time the gallery pinned to N processors (default 2)\n"
             "  --before       also time the gallery of the build in DIR, in turn with this one\n"
             "  --bare-read    also time the first timeline in pairs with PROGRAM reading every\n"
             "                 file under the device root\n";
      std::exit(arg == "--help" ? 0 : 2);
    }
  }
  return options;
}

// A baseline JPEG of a gradient under noise: the entropy-coded data, not
// padding, makes its size.
platform::Data noisyJpeg(int side, int amplitude) {
  // A fixed seed makes the same picture on every call. The state is captured by reference and
  // carries on from row to row, so the rows do not repeat one noise pattern.
  std::uint32_t state = 12345;
  return imagefixtures::makeJpeg(
      {.width = side, .height = side, .quality = 92}, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < side * 3; ++x) {
          state = state * 1664525u + 1013904223u;
          // x counts bytes, three to a pixel: red follows the column, green the row and blue their
          // mean, scaled to the side. With a side of 100, column 40 of row 20 gives 102, 51 and
          // 76.
          const int base = (x % 3 == 0 ? x / 3 : x % 3 == 1 ? y : (x / 3 + y) / 2) * 255 / side;
          // Uses the generator's top byte, as the low bits of such a generator repeat quickly. An
          // amplitude of 50 gives noise from -25 to 25.
          const int noise = static_cast<int>(state >> 24) * amplitude / 255 - amplitude / 2;
          // Without the clamp, a sum below 0 or above 255 would wrap to the other end of the
          // range.
          row[x] = static_cast<std::uint8_t>(std::clamp(base + noise, 0, 255));
        }
      });
}

// One `widget-host gallery` of the build in `buildDir`, with its own
// extension: the time from the spawn to its exit, and the host's own peak,
// sampled every 0.5 ms while it runs (the extension is a process of its own,
// measured apart), so a lower bound.
Sample timeGallery(const fs::path& buildDir, const fs::path& device, const fs::path& picture,
                   const cpu_set_t* affinity) {
  const std::vector<std::string> environment{
      "MELODRIFT_DEVICE_ROOT=" + device.string(),
      "MELODRIFT_WIDGET_EXTENSION=" + (buildDir / "extension/melodrift-widget").string()};
  const auto start = Clock::now();
  Child child =
      spawn({buildDir / "widget-host/widget-host", "gallery", "--root", device, "-o", picture},
            environment, false, affinity);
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
      if (line.rfind("VmHWM:", 0) == 0)
        hostPeakKiB = std::max(hostPeakKiB, std::atol(line.c_str() + 6));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  finish(child, "widget-host gallery of " + buildDir.string());
  return Sample{millisecondsSince(start), hostPeakKiB};
}

double median(const Figures& figures) {
  std::vector<double> times;
  for (const auto& sample : figures.samples) times.push_back(sample.milliseconds);
  return percentile(times, 0.5);
}

std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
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
  const fs::path demoPlayer = options.buildDir / "apps/demo-player/demo-player";
  const fs::path widgetHost = options.buildDir / "widget-host/widget-host";
  const fs::path reference = options.buildDir / "bench/cold-start-reference";
  const fs::path source = MELODRIFT_BENCH_SOURCE_DIR;
  for (const auto& program : {extension, demoPlayer, widgetHost, reference}) {
    if (::access(program.c_str(), X_OK) != 0) fail("not built: " + program.string());
  }
  if (!options.beforeBuildDir.empty() &&
      ::access((options.beforeBuildDir / "widget-host/widget-host").c_str(), X_OK) != 0)
    fail("no widget-host built in " + options.beforeBuildDir.string());

  const ScratchRoot root;
  const fs::path device = root.path / "device";
  fs::path cover = source / "apps/demo-player/sample/cover.jpg";
  if (options.coverSide > 0 || options.coverBytes > 0) {
    platform::Data jpeg =
        options.coverSide == 0   ? *platform::Data::contentsOf(platform::URL::fileURL(cover))
        : options.coverNoise > 0 ? noisyJpeg(options.coverSide, options.coverNoise)
                                 : imagefixtures::gradientJpeg(options.coverSide);
    if (options.coverBytes > 0) jpeg = imagefixtures::paddedJpeg(jpeg, options.coverBytes);
    cover = root.path / "cover.jpg";
    writeFile(cover, jpeg.view());
  }
  const fs::path snapshot = root.path / "snapshot.json";
  writeFile(snapshot,
            publishedRecord(source / "apps/demo-player/sample/snapshot.json", options).dump());
  runToCompletion({demoPlayer, "publish", "--root", device, "--from", snapshot});
  runToCompletion({demoPlayer, "artwork", "--root", device, cover});

  // The bytes a timeline needs: the suite's database and the shared cover.
  std::vector<std::string> sharedFiles;
  std::uintmax_t sharedBytes = 0;
  for (const auto& item : fs::recursive_directory_iterator(device)) {
    const auto name = item.path().filename().string();
    if (item.is_regular_file() &&
        (name.find(".sqlite") != std::string::npos || name == "nowPlayingArtwork.jpg")) {
      sharedFiles.push_back(item.path());
      sharedBytes += item.file_size();
    }
  }
  if (sharedFiles.size() < 2)
    fail("the published suite or cover is missing under " + device.string());
  std::vector<std::string> deviceFiles;
  for (const auto& item : fs::recursive_directory_iterator(device))
    if (item.is_regular_file()) deviceFiles.push_back(item.path());

  const std::vector<std::string> environment{"MELODRIFT_DEVICE_ROOT=" + device.string(),
                                             "MELODRIFT_WIDGET_EXTENSION=" + extension.string()};
  const std::string timelineRequest =
      R"({"id":1,"op":"timeline","kind":"NowPlayingWidget","family":"systemMedium"})";

  Figures timeline{"melodrift-widget: start to first timeline", {}};
  Figures views{"melodrift-widget: timeline, then the view of 6 families", {}};
  Figures readOnly{"reference: cold-start-reference reads the same files", {}};
  Figures cat{"reference: cat of the same files", {}};
  Figures gallery{"widget-host gallery (the host's own peak)", {}};
  Figures pairedTimeline{"pairs: melodrift-widget to first timeline", {}};
  Figures bareRead{"pairs: the bare reader of every file under the root", {}};
  Figures largeView{"melodrift-widget: one systemLarge view request", {}};

  const std::string pinnedName =
      ", pinned to " + std::to_string(options.processors) + " processors";
  Figures galleryPinned{gallery.name + pinnedName, {}};
  Figures pairedTimelinePinned{pairedTimeline.name + pinnedName, {}};
  Figures bareReadPinned{bareRead.name + pinnedName, {}};
  Figures galleryBefore{"before: widget-host gallery", {}};
  Figures galleryBeforePinned{galleryBefore.name + pinnedName, {}};
  const cpu_set_t pinned = firstProcessors(options.processors);
  const std::string loadAtStart = loadAverage();

  std::string refusal;
  const int runs = options.galleryOnly ? 0 : options.runs;
  for (int run = 0; run < runs; ++run) {
    {
      const auto start = Clock::now();
      Child child = spawn({extension}, environment, true);
      writeLine(child, timelineRequest);
      announcement(readLine(child));
      const std::string replyLine = readLine(child);
      const auto reply = nlohmann::json::parse(replyLine);
      const double elapsed = millisecondsSince(start);
      timeline.samples.push_back({elapsed, peakResidentKiB(child.pid)});
      if (run == 0) std::cout << "timeline reply: " << replyLine.size() << " bytes\n";
      if (reply.value("ok", false) != true) {
        refusal = reply.value("error", std::string("no error given"));
        std::cout << "timeline refused: " << refusal << "; peak "
                  << peakResidentKiB(child.pid) / 1024.0 << " MiB\n";
      }
      finish(child, "melodrift-widget");
    }
    if (!options.bareRead.empty() && refusal.empty()) {
      // Pairs: the first timeline, then the bare reader; on every processor, then pinned.
      for (const cpu_set_t* affinity : {static_cast<const cpu_set_t*>(nullptr), &pinned}) {
        const auto start = Clock::now();
        Child child = spawn({extension}, environment, true, affinity);
        writeLine(child, timelineRequest);
        announcement(readLine(child));
        okReply(readLine(child), "timeline");
        const double elapsed = millisecondsSince(start);
        (affinity ? pairedTimelinePinned : pairedTimeline)
            .samples.push_back({elapsed, peakResidentKiB(child.pid)});
        finish(child, "melodrift-widget");
        std::vector<std::string> argv{options.bareRead.string()};
        argv.insert(argv.end(), deviceFiles.begin(), deviceFiles.end());
        const auto readStart = Clock::now();
        Child reader = spawn(argv, {}, false, affinity);
        finish(reader, "the bare reader");
        (affinity ? bareReadPinned : bareRead).samples.push_back({millisecondsSince(readStart), 0});
      }
    }
    if (refusal.empty()) {
      const auto start = Clock::now();
      Child child = spawn({extension}, environment, true);
      writeLine(child, timelineRequest);
      announcement(readLine(child));
      const auto entry = okReply(readLine(child), "timeline")["timeline"]["entries"].at(0);
      const auto& entryId = entry.at("id");
      int id = 2;
      std::string drawn;
      for (const FamilySize& family : kFamilies) {
        writeLine(child, viewRequest(id++, family, entryId).dump());
        const int bitmaps =
            bitmapsIn(okReply(readLine(child), std::string("view of ") + family.family));
        if (bitmaps > 0) drawn += std::string(drawn.empty() ? "" : ", ") + family.family;
      }
      const double elapsed = millisecondsSince(start);
      views.samples.push_back({elapsed, peakResidentKiB(child.pid)});
      if (run == 0) {
        std::cout << "entry hasCover: " << entry.value("hasCover", false)
                  << "; the cover is drawn in: "
                  << (drawn.empty() ? "no family (placeholder)" : drawn) << "\n";
      }
      // A warm process: what one more view request costs.
      const std::string line = viewRequest(id++, kFamilies[2], entryId).dump();
      const auto viewStart = Clock::now();
      writeLine(child, line);
      okReply(readLine(child), "view of systemLarge");
      largeView.samples.push_back({millisecondsSince(viewStart), peakResidentKiB(child.pid)});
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
  }
  // The gallery, in turn: this build and the one before, on every processor and pinned.
  if (options.gallery && refusal.empty()) {
    const fs::path picture = root.path / "gallery.png";
    const bool before = !options.beforeBuildDir.empty();
    for (int run = 0; run < options.galleryRuns; ++run) {
      gallery.samples.push_back(timeGallery(options.buildDir, device, picture, nullptr));
      if (before)
        galleryBefore.samples.push_back(
            timeGallery(options.beforeBuildDir, device, picture, nullptr));
      galleryPinned.samples.push_back(timeGallery(options.buildDir, device, picture, &pinned));
      if (before)
        galleryBeforePinned.samples.push_back(
            timeGallery(options.beforeBuildDir, device, picture, &pinned));
    }
  }

  std::cout << "cover: "
            << (options.coverSide > 0
                    ? std::to_string(options.coverSide) + "x" + std::to_string(options.coverSide) +
                          " baseline JPEG" +
                          (options.coverNoise > 0
                               ? " under noise of " + std::to_string(options.coverNoise)
                               : std::string())
                    : std::string("apps/demo-player/sample/cover.jpg"))
            << ", " << fs::file_size(cover) << " bytes; " << options.queue
            << " queued tracks; title of "
            << (options.titleBytes > 0 ? std::to_string(options.titleBytes) + " bytes"
                                       : std::string("the sample"))
            << "; shared files read: " << sharedBytes << " bytes; " << runs << " runs, "
            << options.galleryRuns << " of the gallery; " << platform::usableProcessorCount()
            << " processors\n";
  std::cout << std::left << std::setw(62) << "process" << std::right << std::setw(10) << "ms p50"
            << std::setw(10) << "ms p90" << std::setw(12) << "MiB p50" << std::setw(10) << "MiB max"
            << "\n";
  for (const auto* figures : {&timeline, &views, &largeView, &readOnly, &cat, &gallery,
                              &galleryPinned, &galleryBefore, &galleryBeforePinned})
    print(*figures);
  if (!bareRead.samples.empty()) {
    for (const auto* figures : {&pairedTimeline, &bareRead, &pairedTimelinePinned, &bareReadPinned})
      print(*figures);
    std::cout << std::setprecision(2) << "first timeline p50 / bare reader p50: "
              << median(pairedTimeline) / median(bareRead) << " on every processor, "
              << median(pairedTimelinePinned) / median(bareReadPinned) << pinnedName << " ("
              << deviceFiles.size() << " files under the root)\n";
  }
  if (!galleryBefore.samples.empty()) {
    std::cout << "before: the build in " << options.beforeBuildDir.string() << "\n"
              << std::setprecision(2)
              << "gallery p50 after/before: " << median(gallery) / median(galleryBefore)
              << " on every processor, " << median(galleryPinned) / median(galleryBeforePinned)
              << pinnedName << "\n";
  }
  std::cout << "load average at the start: " << loadAtStart << "; at the end: " << loadAverage()
            << "\n";
  return 0;
}
