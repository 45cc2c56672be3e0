/*
 * Serves a widget bundle over a line-based JSON exchange: one announcement line goes out first,
 * then each request line read gets one line back until the input ends. `reply` parses the line and
 * checks its id, `answer` decodes the request and hands it to a bundle member or the intent
 * runner, and the result goes back under the same id. Failures below `reply` travel as exceptions
 * and become error replies there, so a refused request does not end the loop. Views depend on
 * earlier requests: they are built from an entry the member kept while answering a placeholder,
 * snapshot or timeline.
 */
#include "platform/widgets/WidgetBundleServer.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "platform/foundation/JSONError.h"
#include "platform/foundation/JSONParser.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Overloaded.h"
#include "platform/foundation/WriteAll.h"
#include "platform/intents/IntentDeliverySink.h"
#include "platform/widgets/LineReader.h"
#include "platform/widgets/WidgetProtocolCoding.h"

namespace platform {
namespace {

// A request the server refuses; its message is the reply's error.
class RequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using protocol::encodeError;

// The environment a view is built in: the family, and the size (points) and
// scale the host draws it at, so no bitmap carries more pixels than that.
WidgetEnvironment viewEnvironment(const protocol::ViewRequest& request) {
  WidgetEnvironment environment{.widgetFamily = request.family};
  // Without a scale in the request the environment's own default of 3 stays in force.
  environment.displayScale = request.scale.value_or(environment.displayScale);
  // A dimension left out becomes 0, so a size with only a width of 160 gives 160 by 0.
  if (request.size) {
    environment.displaySize = {request.size->width.value_or(0), request.size->height.value_or(0)};
  }
  return environment;
}

}  // namespace

// Keeps the type name the intent system hands over after a perform, for the
// reply: the widget host passes it on to the host application.
class WidgetBundleServer::DeliveryRecorder final : public IntentDeliverySink {
 public:
  // Copied into a string because the view may not outlive the call, while the name is read later
  // by the completion in `perform`.
  void deliver(std::string_view typeName) override { last_ = std::string(typeName); }
  const std::string& last() const { return last_; }

 private:
  std::string last_;
};

// `recorder_` is declared before `runner_`, so it is already built when the runner receives it;
// swapping the two declarations would pass on an unset pointer. `registerIntents` is called once
// here and not stored.
WidgetBundleServer::WidgetBundleServer(std::vector<WidgetBundleMember> members,
                                       const std::function<void(IntentRunner&)>& registerIntents,
                                       Options options)
    : members_(std::move(members)),
      options_(options),
      recorder_(std::make_shared<DeliveryRecorder>()),
      runner_(recorder_) {
  registerIntents(runner_);
}

int WidgetBundleServer::serve(int inputFd, int outputFd) {
  // Writes one message as one line. A message that cannot be serialised or is too long is replaced
  // by an error under the same id, so the requester still gets a line it can match. The
  // announcement has no id, so its replacement would carry null.
  const auto send = [&](const Properties& message) {
    std::string line;
    try {
      // `dump` throws when a string in the message is not valid UTF-8.
      line = message.dump();
    } catch (const Properties::exception& error) {
      line = encodeError(message.value(protocol::kIdKey, Properties()),
                         std::string("the reply cannot be written as JSON: ") + error.what())
                 .dump();
    }
    // Measured before the newline is added, since the limit excludes it: with the default, a line
    // of 16,777,216 bytes passes and one byte more is replaced.
    if (line.size() > options_.maximumLineBytes) {
      line = encodeError(message.value(protocol::kIdKey, Properties()),
                         "the reply exceeds the " + std::to_string(options_.maximumLineBytes) +
                             "-byte line limit")
                 .dump();
    }
    line.push_back('\n');
    return writeAll(outputFd, line);
  };

  if (!send(announcement())) return 1;
  LineReader reader(inputFd, options_.maximumLineBytes);
  for (;;) {
    const LineReader::Result next = reader.next();
    switch (next.status) {
      case LineReader::Status::line:
        if (!send(reply(next.line))) return 1;
        break;
      // No id has been read from such a line, so the error carries null, and the loop goes on with
      // the next line.
      case LineReader::Status::tooLong:
        if (!send(encodeError(Properties(), "request exceeds the " +
                                                std::to_string(options_.maximumLineBytes) +
                                                "-byte line limit"))) {
          return 1;
        }
        break;
      // However the input stops, the result is 0; 1 is kept for output that could not be written.
      case LineReader::Status::endOfInput:
      case LineReader::Status::failed:
      case LineReader::Status::timedOut:
        return 0;
    }
  }
}

Properties WidgetBundleServer::announcement() const {
  protocol::Announcement announcement{.protocol = kWidgetProtocolVersion, .members = {}};
  for (const WidgetBundleMember& member : members_) {
    const bool isWidget = member.type() == WidgetBundleMember::Type::widget;
    announcement.members.push_back(protocol::Member{
        .kind = member.kind(),
        .type = isWidget ? protocol::Member::Type::widget : protocol::Member::Type::control,
        .displayName = member.displayName(),
        .description = member.description(),
        .localizedDisplayName = member.localizedDisplayName(),
        .localizedDescription = member.localizedDescription(),
        .families = member.families()});
  }
  return protocol::encodeAnnouncement(announcement);
}

Properties WidgetBundleServer::reply(std::string_view requestLine) {
  Properties request;
  try {
    request = parseOrderedJSONText(requestLine);
  } catch (const DecodingError& error) {
    return encodeError(Properties(), std::string("request is not JSON: ") + error.what());
  }
  if (!request.is_object()) return encodeError(Properties(), "request is not a JSON object");
  const auto id = request.find(protocol::kIdKey);
  // Until an integer id is found, errors can only carry null. An id given as text, such as "7", is
  // refused too.
  if (id == request.end() || !id->is_number_integer()) {
    return encodeError(Properties(), "request lacks an integer \"id\"");
  }
  // The first three handlers pass on messages worded for the requester. The last one takes
  // everything else derived from std::exception and must stay last, because it would also catch
  // `RequestError`. A provider that never completes gives "the extension failed: the provider did
  // not complete its snapshot".
  try {
    return answer(request, *id);
  } catch (const RequestError& error) {
    return encodeError(*id, error.what());
  } catch (const protocol::ProtocolError& error) {
    return encodeError(*id, error.what());
  } catch (const UnknownIntentError& error) {
    return encodeError(*id, error.what());
  } catch (const std::exception& error) {
    return encodeError(*id, std::string("the extension failed: ") + error.what());
  }
}

// `decodeRequest` runs before the visit, so a malformed request throws before any member is
// touched. The visitor needs a handler for each alternative of `Request`, or it does not compile.
Properties WidgetBundleServer::answer(const Properties& request, const Properties& id) {
  using namespace protocol;
  return std::visit(
      Overloaded{
          [&](const PlaceholderRequest& asked) {
            return encodeReply<PlaceholderRequest>(id,
                                                   widget(asked.kind).placeholder(asked.family));
          },
          [&](const SnapshotRequest& asked) {
            return encodeReply<SnapshotRequest>(id, widget(asked.kind).snapshot(asked.family));
          },
          [&](const TimelineRequest& asked) {
            return encodeReply<TimelineRequest>(id, widget(asked.kind).timeline(asked.family));
          },
          [&](const ViewRequest& asked) {
            // Entries are kept per member, so the id is looked up only among those of the asked
            // kind.
            auto view = widget(asked.kind).view(asked.entry, viewEnvironment(asked));
            if (!view) {
              throw RequestError("no entry " + std::to_string(asked.entry) +
                                 " is kept: the extension keeps those of its last timeline, "
                                 "snapshot and placeholder");
            }
            return encodeReply<ViewRequest>(id, *std::move(view));
          },
          [&](const ControlsRequest&) { return encodeReply<ControlsRequest>(id, controls()); },
          [&](const IntentsRequest&) { return encodeReply<IntentsRequest>(id, intents()); },
          [&](const PerformRequest& asked) {
            return encodeReply<PerformRequest>(id, perform(asked.intent));
          },
      },
      decodeRequest(request));
}

// The first member of that kind decides, even if a later one with the same kind is a widget. The
// reference points into `members_`, which is not changed after construction.
const WidgetBundleMember& WidgetBundleServer::widget(const std::string& kind) const {
  for (const WidgetBundleMember& member : members_) {
    if (member.kind() != kind) continue;
    if (member.type() != WidgetBundleMember::Type::widget) {
      throw RequestError("\"" + kind + "\" is a control, not a widget");
    }
    return member;
  }
  throw RequestError("no widget of kind \"" + kind + "\"");
}

std::vector<protocol::Control> WidgetBundleServer::controls() const {
  std::vector<protocol::Control> controls;
  for (const WidgetBundleMember& member : members_) {
    // The type is tested first because `control()` throws std::logic_error for a widget.
    if (member.type() == WidgetBundleMember::Type::control) controls.push_back(member.control());
  }
  return controls;
}

std::vector<protocol::Intent> WidgetBundleServer::intents() const {
  std::vector<protocol::Intent> intents;
  for (const IntentRunner::Declaration& declaration : runner_.declarations()) {
    intents.push_back(protocol::Intent{.type = std::string(declaration.typeName),
                                       .title = declaration.title.resolved()});
  }
  return intents;
}

std::string WidgetBundleServer::perform(const std::string& typeName) {
  // Shared with the completion, which may come after this reply gave up on it.
  auto completed = std::make_shared<std::optional<std::string>>();
  // The completion holds shared pointers and no reference to this frame, so it can still run after
  // `perform` has thrown. It reads the recorder when it runs, after the delivery.
  runner_.run(typeName, [completed, recorder = recorder_](IntentResult) {
    completed->emplace(recorder->last());
  });
  // Runs the main loop while waiting, so that work queued on this thread, a completion included,
  // can proceed; a plain blocking wait would hold it up.
  RunLoop::main().runUntil([&completed] { return completed->has_value(); },
                           options_.performTimeLimit);
  // The wait also ends at the time limit, so the result is tested again. With the default limit
  // the message ends in "within 5000 ms".
  if (!completed->has_value()) {
    throw RequestError("intent \"" + typeName + "\" did not complete within " +
                       std::to_string(options_.performTimeLimit.count()) + " ms");
  }
  // The first dereference is of the shared pointer, the second of the optional.
  return **completed;
}

}  // namespace platform
