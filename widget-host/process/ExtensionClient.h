#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/ViewArchive.h"
#include "platform/widgets/WidgetFamily.h"
#include "platform/widgets/WidgetProtocol.h"
#include "widget-host/process/ExtensionMessages.h"
#include "widget-host/process/ExtensionProcess.h"

namespace platform {

// The widget host's side of the process protocol (docs/protocol.md). It starts
// the extension on first use and treats everything it sends as untrusted:
// lines and trees are bounded, each request has a time limit, and a crashed,
// hung or garbling extension is stopped and reported, then started afresh by
// the next request. Not thread-safe: one caller at a time.
class ExtensionClient {
 public:
  struct Options {
    std::string executable;
    // Set in the extension's environment on top of the host's own.
    ExtensionProcess::Environment environment;
    std::chrono::milliseconds timeLimit{10000};
    std::size_t maximumLineBytes = kMaximumWidgetMessageBytes;
    ViewArchiveLimits archiveLimits;
  };

  explicit ExtensionClient(Options options);

  // The extension beside this executable, or the MELODRIFT_WIDGET_EXTENSION setting.
  static std::string defaultExecutablePath();

  // The members the extension announced, in order.
  ExtensionResult<std::vector<ExtensionBundleMember>> bundle();
  ExtensionResult<ExtensionTimelineEntry> placeholder(const std::string& kind, WidgetFamily family);
  ExtensionResult<ExtensionTimelineEntry> snapshot(const std::string& kind, WidgetFamily family);
  ExtensionResult<ExtensionTimeline> timeline(const std::string& kind, WidgetFamily family);
  // The widget's view of an entry in a family, drawn at `display`: asked for
  // by the entry's id, decoded within the archive limits, with no bitmap
  // larger than the display's pixels. An entry from an earlier run of the
  // extension (it was restarted since) has no view: ask for a timeline again.
  ExtensionResult<View> view(const std::string& kind, WidgetFamily family,
                             const ExtensionTimelineEntry& entry, const ExtensionDisplay& display);
  // Whether the running extension still keeps `entry`: false once it was
  // restarted since it gave the entry.
  bool keeps(const ExtensionTimelineEntry& entry) const { return process_ && entry.run == run_; }
  ExtensionResult<std::vector<ExtensionControl>> controls();
  // The intents the extension runs, with their titles.
  ExtensionResult<std::vector<ExtensionIntent>> intents();
  // Runs an intent in the extension; succeeds once its perform has completed.
  ExtensionResult<ExtensionPerformResult> perform(const std::string& intentTypeName);
  // Sends one raw line and reads the reply object (for probing the protocol).
  ExtensionResult<Properties> exchange(const std::string& line);

  // Closes the extension's input and waits within the time limit: its exit
  // status, or the reason there is none (it was then killed).
  ExtensionResult<int> close();
  // The running extension's process id, or -1.
  pid_t pid() const { return process_ ? process_->pid() : -1; }

 private:
  using Deadline = ExtensionProcess::Deadline;

  // Starts the extension (when none runs) and reads its announcement (when not yet read).
  bool ensureStarted(std::string& error);
  bool spawn(std::string& error);
  bool readAnnouncement(std::string& error);
  ExtensionTimelineEntry ofThisRun(ExtensionTimelineEntry entry) const;
  // Sends a request and makes its result a `T` with `convert(result, deadline)`.
  template <typename T, typename R, typename Convert>
  ExtensionResult<T> ask(R asked, Convert convert);
  // With the extension started: sends one request, reads the announcement when it is still to
  // come (then `until` moves to the end of the start), and reads the reply.
  ExtensionResult<Properties> request(const protocol::Request& asked, Deadline& until);
  ExtensionResult<Properties> readReply(std::int64_t id, Deadline until);
  // Stops the extension after a broken exchange and gives the reason.
  std::string abandon(const std::string& reason);
  Deadline deadline() const;
  ViewArchiveLimits archiveLimitsUntil(Deadline until) const;
  std::string lateReplyMessage() const;

  Options options_;
  std::unique_ptr<ExtensionProcess> process_;
  std::vector<ExtensionBundleMember> members_;
  // Whether the running extension's announcement has been read.
  bool announced_ = false;
  std::int64_t nextId_ = 1;
  // Counts the extension's starts; each entry remembers the run that gave it.
  std::uint64_t run_ = 0;
};

}  // namespace platform
