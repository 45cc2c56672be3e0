/*
 * Runs an extension as a child process and trades single lines with it: a request goes out, a
 * reply comes back and is decoded into the caller's type. The process is started by the first call
 * that needs it, and again after it was closed or given up. Typed calls share one path that sends,
 * reads, converts and holds to a deadline, while raw lines skip the typed steps. A failed write or
 * an unusable reply line ends the process, so that a late answer can't be taken for the next
 * request's.
 */
#include "widget-host/process/ExtensionClient.h"

#include <algorithm>
#include <cmath>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/JSONError.h"
#include "platform/widgets/WidgetProtocolCoding.h"

namespace platform {
namespace {

constexpr const char* kExecutableName = "melodrift-widget";
constexpr const char* kRestartedMessage =
    "the extension was restarted since it gave this entry; ask for a timeline again";

}  // namespace

ExtensionClient::ExtensionClient(Options options) : options_(std::move(options)) {}

// The request's time limit runs from sending it (once the extension has
// started) to the end of decoding what came back, so however the time is
// spent, the caller has its answer within the limit.
// A request to a new extension is written before its announcement is read, so the
// extension finds it waiting once it has announced itself: the start costs no round
// trip of its own.
template <typename T, typename R, typename Convert>
ExtensionResult<T> ExtensionClient::ask(R asked, Convert convert) {
  std::string error;
  if (!process_ && !spawn(error)) return ExtensionResult<T>::failure(error);
  Deadline until = deadline();
  // `until` is passed by reference and may come back later than it went in, as a first start or a
  // restart has its own time. The conversion below gets what is left of it.
  const ExtensionResult<Properties> reply = request(asked, until);
  if (!reply) return ExtensionResult<T>::failure(reply.error);
  std::optional<T> value;
  try {
    value.emplace(convert(readResult<R>(*reply.value), until));
  } catch (const UnreadableReply& unreadable) {
    error = std::string("extension sent an unreadable reply: ") + unreadable.what();
  }
  // Tested after the conversion whether or not that worked, so lateness wins over an unreadable
  // value and ends the process. A reply that is unreadable but in time leaves it running: its line
  // was read whole, and the next reply starts on a new one.
  if (std::chrono::steady_clock::now() >= until) {
    return ExtensionResult<T>::failure(abandon(lateReplyMessage()));
  }
  if (!value) return ExtensionResult<T>::failure(error);
  return ExtensionResult<T>::success(*std::move(value));
}

std::string ExtensionClient::defaultExecutablePath() {
  // A setting that isn't empty wins outright, without a check that the file exists.
  if (const char* setting = std::getenv("MELODRIFT_WIDGET_EXTENSION"); setting && *setting) {
    return setting;
  }
  std::error_code error;
  // With the error code passed, a failed read gives an empty path instead of throwing, and the
  // candidates below become relative to the working directory.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path directory = self.parent_path();
  const std::filesystem::path beside = directory / kExecutableName;
  if (std::filesystem::exists(beside, error)) return beside.string();
  // In the build tree the extension sits in extension/, beside widget-host/.
  const std::filesystem::path built = directory / ".." / "extension" / kExecutableName;
  // Normalising folds the step up: build/widget-host/../extension becomes build/extension.
  if (std::filesystem::exists(built, error)) return built.lexically_normal().string();
  // Installed, it sits with its catalogues in libexec/melodrift/, beside bin/.
  const std::filesystem::path installed =
      directory / ".." / "libexec" / "melodrift" / kExecutableName;
  if (std::filesystem::exists(installed, error)) return installed.lexically_normal().string();
  // Nothing was found, so the first candidate is returned all the same and the failure is left to
  // the attempt to start it.
  return beside.string();
}

// Sends no request: the members came with the announcement, and a running extension answers from
// memory.
ExtensionResult<std::vector<ExtensionBundleMember>> ExtensionClient::bundle() {
  std::string error;
  if (!ensureStarted(error)) {
    return ExtensionResult<std::vector<ExtensionBundleMember>>::failure(error);
  }
  return ExtensionResult<std::vector<ExtensionBundleMember>>::success(members_);
}

ExtensionResult<ExtensionTimelineEntry> ExtensionClient::placeholder(const std::string& kind,
                                                                     WidgetFamily family) {
  return ask<ExtensionTimelineEntry>(
      protocol::PlaceholderRequest{.kind = kind, .family = family},
      [this](protocol::Entry entry, Deadline) { return ofThisRun(entryOf(std::move(entry))); });
}

ExtensionResult<ExtensionTimelineEntry> ExtensionClient::snapshot(const std::string& kind,
                                                                  WidgetFamily family) {
  return ask<ExtensionTimelineEntry>(
      protocol::SnapshotRequest{.kind = kind, .family = family},
      [this](protocol::Entry entry, Deadline) { return ofThisRun(entryOf(std::move(entry))); });
}

ExtensionResult<ExtensionTimeline> ExtensionClient::timeline(const std::string& kind,
                                                             WidgetFamily family) {
  return ask<ExtensionTimeline>(protocol::TimelineRequest{.kind = kind, .family = family},
                                [this](protocol::Timeline sent, Deadline) {
                                  ExtensionTimeline timeline = timelineOf(std::move(sent));
                                  for (auto& entry : timeline.entries) {
                                    entry = ofThisRun(std::move(entry));
                                  }
                                  return timeline;
                                });
}

ExtensionResult<View> ExtensionClient::view(const std::string& kind, WidgetFamily family,
                                            const ExtensionTimelineEntry& entry,
                                            const ExtensionDisplay& display) {
  // Checked before asking, since asking could start a fresh process only to send it an id from an
  // earlier run.
  if (!keeps(entry)) return ExtensionResult<View>::failure(kRestartedMessage);
  // The most pixels a bitmap of this view needs: the display's, rounded up.
  const double side =
      std::ceil(std::max(display.widthPoints, display.heightPoints) * display.scale - 1e-6);
  // The small amount taken off before rounding up absorbs floating-point error: 100 points at
  // scale 1.1 multiply to just over 110 and stay 110 instead of becoming 111. The clamp comes
  // before the cast because a negative number has no defined value as a size, and it leaves at
  // least one pixel.
  const auto maxBitmapSide = static_cast<std::size_t>(std::clamp(side, 1.0, 1e6));
  return ask<View>(
      protocol::ViewRequest{.kind = kind,
                            .family = family,
                            .entry = entry.id,
                            .scale = display.scale,
                            .size = protocol::DisplaySize{.width = display.widthPoints,
                                                          .height = display.heightPoints}},
      [this, maxBitmapSide](const Properties& archive, Deadline until) {
        ViewArchiveLimits limits = archiveLimitsUntil(until);
        // The tighter of the two bounds holds, so a large display can't raise the configured
        // limit.
        limits.maxBitmapSide = std::min(limits.maxBitmapSide, maxBitmapSide);
        return viewOf(archive, limits);
      });
}

// Called while converting a reply, when any restart for that request is over, so `run_` is the run
// that really gave the entry.
ExtensionTimelineEntry ExtensionClient::ofThisRun(ExtensionTimelineEntry entry) const {
  entry.run = run_;
  return entry;
}

ExtensionResult<std::vector<ExtensionControl>> ExtensionClient::controls() {
  return ask<std::vector<ExtensionControl>>(
      protocol::ControlsRequest{}, [this](std::vector<protocol::Control> controls, Deadline until) {
        return controlsOf(std::move(controls), archiveLimitsUntil(until));
      });
}

ExtensionResult<std::vector<ExtensionIntent>> ExtensionClient::intents() {
  return ask<std::vector<ExtensionIntent>>(protocol::IntentsRequest{},
                                           [](std::vector<protocol::Intent> intents, Deadline) {
                                             return intentsOf(std::move(intents));
                                           });
}

// Once the request has been written, a missing or unreadable reply is reported as a failure and
// not asked again, so an intent that may have run isn't started twice.
ExtensionResult<ExtensionPerformResult> ExtensionClient::perform(
    const std::string& intentTypeName) {
  return ask<ExtensionPerformResult>(
      protocol::PerformRequest{.intent = intentTypeName},
      [](std::string delivered, Deadline) { return ExtensionPerformResult{std::move(delivered)}; });
}

// The start is finished first, so its time doesn't count against the line's own limit. A reply
// whose "ok" is false is returned as it is, where the typed calls turn it into a failure.
ExtensionResult<Properties> ExtensionClient::exchange(const std::string& line) {
  std::string error;
  if (!ensureStarted(error)) return ExtensionResult<Properties>::failure(error);
  const auto until = deadline();
  if (!process_->writeLine(line, until)) {
    return ExtensionResult<Properties>::failure(abandon("could not send the request"));
  }
  // A raw line may lack an id; its reply is taken whatever id it carries.
  return readReply(-1, until);
}

// Closing its input is the signal to finish, and the process then has one time limit to exit by
// itself.
ExtensionResult<int> ExtensionClient::close() {
  if (!process_) return ExtensionResult<int>::failure("the extension is not running");
  process_->closeInput();
  const auto status = process_->waitForExit(deadline());
  if (!status) {
    abandon("");
    return ExtensionResult<int>::failure("extension did not exit within " +
                                         std::to_string(options_.timeLimit.count()) +
                                         " ms of its input closing; it was stopped");
  }
  process_.reset();
  // An exit by itself is a success whatever its code, so exit code 3 gives the value 3. An end by
  // a signal has no exit code and is a failure.
  if (!WIFEXITED(*status)) {
    return ExtensionResult<int>::failure("extension " +
                                         ExtensionProcess::describeWaitStatus(*status));
  }
  return ExtensionResult<int>::success(WEXITSTATUS(*status));
}

// The process has to be tested first: `announced_` can still be true from one that is gone, and
// only a new spawn clears it.
bool ExtensionClient::ensureStarted(std::string& error) {
  if (!process_ && !spawn(error)) return false;
  return announced_ || readAnnouncement(error);
}

bool ExtensionClient::spawn(std::string& error) {
  process_ = ExtensionProcess::spawn(options_.executable, options_.environment,
                                     options_.maximumLineBytes, error);
  if (!process_) return false;
  // Counts successful starts only. Entries carry this number, which ties them to the process that
  // gave them.
  ++run_;
  announced_ = false;
  return true;
}

bool ExtensionClient::readAnnouncement(std::string& error) {
  // The announcement gets a time limit of its own. Where reading it fails, the process has already
  // been given up, so only the message is passed on.
  const ExtensionResult<Properties> announcement = readReply(0, deadline());
  if (!announcement) {
    error = announcement.error;
    return false;
  }
  try {
    members_ = decodeAnnouncement(*announcement.value);
  } catch (const UnreadableReply& unreadable) {
    error = abandon(std::string("extension sent an unreadable announcement: ") + unreadable.what());
    return false;
  }
  announced_ = true;
  return true;
}

ExtensionResult<Properties> ExtensionClient::request(const protocol::Request& asked,
                                                     Deadline& until) {
  const std::int64_t id = nextId_++;
  const std::string text = protocol::encodeRequest(id, asked).dump();
  // The result is kept and not acted on yet. If the extension died while starting, reading its
  // announcement gives the better reason, and that failure returns without a second start.
  const bool written = process_->writeLine(text, until);
  if (!announced_) {
    // A new extension that dies before reading anything says why here, and is not started again.
    std::string error;
    if (!readAnnouncement(error)) return ExtensionResult<Properties>::failure(error);
    // The request's time limit runs from the end of the start.
    until = deadline();
  }
  if (!written) {
    // The extension was gone before it could read a byte of the request, so nothing of it ran:
    // a fresh one is asked at once, without waiting for anything to fail again.
    abandon("");
    std::string error;
    // This time the announcement is read before the request is written. The text is sent again
    // with the same id, which the new process hasn't seen.
    if (!ensureStarted(error)) return ExtensionResult<Properties>::failure(error);
    // An entry's id means nothing to the fresh one.
    if (std::holds_alternative<protocol::ViewRequest>(asked)) {
      return ExtensionResult<Properties>::failure(kRestartedMessage);
    }
    // A second failed write is final, so one request causes at most one restart.
    if (!process_->writeLine(text, until))
      return ExtensionResult<Properties>::failure(abandon("could not send the request"));
  }
  ExtensionResult<Properties> reply = readReply(id, until);
  // A refusal is a well-formed reply, so the process keeps running and its entries stay usable. An
  // error that is absent or isn't text gets a stock reason.
  if (reply && !reply.value->value(protocol::kOkKey, false)) {
    const auto why = reply.value->find(protocol::kErrorKey);
    return ExtensionResult<Properties>::failure("extension refused the request: " +
                                                (why != reply.value->end() && why->is_string()
                                                     ? why->get<std::string>()
                                                     : std::string("no reason given")));
  }
  return reply;
}

// `id` 0 reads the announcement; -1 takes any reply.
ExtensionResult<Properties> ExtensionClient::readReply(std::int64_t id, Deadline until) {
  const LineReader::Result next = process_->readLine(until);
  switch (next.status) {
    case LineReader::Status::line:
      break;
    case LineReader::Status::tooLong:
      return ExtensionResult<Properties>::failure(
          abandon("extension sent an unreadable reply: a line over the " +
                  std::to_string(options_.maximumLineBytes) + "-byte limit"));
    case LineReader::Status::timedOut:
      return ExtensionResult<Properties>::failure(
          abandon("extension did not reply within " + std::to_string(options_.timeLimit.count()) +
                  " ms; it was stopped"));
    case LineReader::Status::endOfInput:
    case LineReader::Status::failed: {
      // The output can end because the process died or because it only closed that end. Waiting
      // within the time left tells the two apart and lets the message say how it ended.
      const auto status = process_->waitForExit(until);
      return ExtensionResult<Properties>::failure(abandon(
          status ? "extension " + ExtensionProcess::describeWaitStatus(*status) + " before replying"
                 : std::string("extension closed its output before replying")));
    }
  }
  try {
    Properties reply = parseReplyLine(next.line, until);
    // The id check is skipped for the announcement and for raw lines, which pass 0 and -1.
    if (id > 0) {
      const auto replyId = reply.find(protocol::kIdKey);
      if (replyId == reply.end() || !replyId->is_number_integer() ||
          replyId->get<std::int64_t>() != id) {
        throw UnreadableReply("its id does not match request " + std::to_string(id));
      }
    }
    // The default is a null value, so a missing "ok" fails this test just as one of the wrong type
    // does. Callers can then read it as a boolean without checking again.
    if (id != 0 && !reply.value(protocol::kOkKey, Properties()).is_boolean()) {
      throw UnreadableReply("it lacks a true or false \"ok\"");
    }
    return ExtensionResult<Properties>::success(std::move(reply));
  } catch (const DecodingTimedOut&) {
    return ExtensionResult<Properties>::failure(abandon(lateReplyMessage()));
  } catch (const UnreadableReply& error) {
    return ExtensionResult<Properties>::failure(
        abandon(std::string("extension sent an unreadable reply: ") + error.what()));
  } catch (const Properties::exception& error) {
    return ExtensionResult<Properties>::failure(
        abandon(std::string("extension sent an unreadable reply: ") + error.what()));
  }
}

// Hands the reason back so that a caller can end the process and report why in one expression.
// `process_` is null afterwards, so it mustn't be used until the next spawn.
std::string ExtensionClient::abandon(const std::string& reason) {
  process_.reset();  // kills and reaps it
  members_.clear();
  return reason;
}

// Counts from the moment of the call, so it is taken once per exchange and passed along; calling
// it again at each step would stretch the limit.
ExtensionClient::Deadline ExtensionClient::deadline() const {
  return std::chrono::steady_clock::now() + options_.timeLimit;
}

ViewArchiveLimits ExtensionClient::archiveLimitsUntil(Deadline until) const {
  // A copy, so one request's deadline never stays behind in the options.
  ViewArchiveLimits limits = options_.archiveLimits;
  limits.deadline = until;
  return limits;
}

std::string ExtensionClient::lateReplyMessage() const {
  return "extension's reply could not be read within " +
         std::to_string(options_.timeLimit.count()) + " ms; it was stopped";
}

}  // namespace platform
