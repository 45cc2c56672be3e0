/*
 * Answers a host's requests about a bundle's widgets, controls and intents as lines of JSON over
 * two file descriptors. The serving loop announces the members first, then reads a line, makes one
 * reply and writes it before it reads the next. The reply step checks the form and the id and
 * turns exceptions into error replies, while the answer step picks the work by op and passes it to
 * a member or the intent runner. A bad request therefore leaves the loop running. Requests for
 * views depend on earlier ones, since they name an entry by the id it was given then.
 */
#include "platform/widgets/WidgetBundleServer.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "platform/foundation/JSONError.h"
#include "platform/foundation/JSONParser.h"
#include "platform/foundation/MainThread.h"
#include "platform/intents/IntentDeliverySink.h"
#include "platform/widgets/LineReader.h"

namespace platform {
namespace {

// A request the server refuses; its message is the reply's error.
class RequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No screen draws at more pixels per point, or is larger in points.
constexpr double kMaximumDisplayScale = 4;
constexpr double kMaximumDisplayPoints = 2000;

Properties errorReply(const Properties& id, const std::string& error) {
  return Properties{{"id", id}, {"ok", false}, {"error", error}};
}

// The reference points into the request, so it must not outlive it. A missing key and a value that
// is not text are refused alike.
const std::string& requiredText(const Properties& request, const char* key) {
  const auto found = request.find(key);
  if (found == request.end() || !found->is_string()) {
    throw RequestError(std::string("request lacks the text \"") + key + "\"");
  }
  return found->get_ref<const std::string&>();
}

WidgetFamily requiredFamily(const Properties& request) {
  const std::string& name = requiredText(request, "family");
  const auto family = widgetFamilyFromString(name);
  if (!family) throw RequestError("unknown widget family \"" + name + "\"");
  return *family;
}

// A number in [low, high] under `key`, or `fallback` when the request has none.
double optionalNumber(const Properties& object, const char* key, double low, double high,
                      double fallback) {
  const auto found = object.find(key);
  if (found == object.end()) return fallback;
  // The type is tested first because get<double>() throws on a value that is not a number. The
  // range test is negated so that NaN, which fails both comparisons, is refused as well. Both ends
  // are allowed: a scale of 1 or 4 passes, 4.5 does not.
  if (!found->is_number() || !(found->get<double>() >= low && found->get<double>() <= high)) {
    throw RequestError(std::string("\"") + key + "\" is not a number from " + std::to_string(low) +
                       " to " + std::to_string(high));
  }
  return found->get<double>();
}

// The environment a view is built in: the family, and the size (points) and
// scale the host draws it at, so no bitmap carries more pixels than that.
WidgetEnvironment viewEnvironment(const Properties& request, WidgetFamily family) {
  WidgetEnvironment environment{.widgetFamily = family};
  environment.displayScale =
      optionalNumber(request, "scale", 1, kMaximumDisplayScale, environment.displayScale);
  if (const auto size = request.find("size"); size != request.end()) {
    if (!size->is_object()) throw RequestError("\"size\" is not an object");
    // A side left out becomes 0, a value the host cannot send itself because the range starts at
    // 1. A size with only a width of 170 gives 170 by 0.
    environment.displaySize = {optionalNumber(*size, "width", 1, kMaximumDisplayPoints, 0),
                               optionalNumber(*size, "height", 1, kMaximumDisplayPoints, 0)};
  }
  return environment;
}

// One write may take only part of the text: if 4 of 10 bytes go out, the loop goes on with the
// other 6. A call interrupted by a signal is repeated; other errors give false.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

// Keeps the type name the intent system hands over after a perform, for the
// reply: the widget host passes it on to the host application.
class WidgetBundleServer::DeliveryRecorder final : public IntentDeliverySink {
 public:
  // Copies the name, as the view need not outlast the call, and replaces the one before.
  void deliver(std::string_view typeName) override { last_ = std::string(typeName); }
  const std::string& last() const { return last_; }

 private:
  std::string last_;
};

// The runner is built from the recorder, so the recorder must be declared before it in the class:
// members are initialised in declaration order, not in the order of this list. Intents are
// registered here, before a request can name one.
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
  const auto send = [&](const Properties& message) {
    std::string line;
    try {
      // dump() throws on text that is not valid UTF-8. The reply is then replaced by an error
      // under the same id, or under null for a message without one, such as the announcement, so
      // the host still gets a line.
      line = message.dump();
    } catch (const Properties::exception& error) {
      line = errorReply(message.value("id", Properties()),
                        std::string("the reply cannot be written as JSON: ") + error.what())
                 .dump();
    }
    // Measured before the newline is added, so a reply of exactly the limit still goes out. A
    // longer one is replaced as a whole, since a cut line would not be readable JSON.
    if (line.size() > options_.maximumLineBytes) {
      line = errorReply(message.value("id", Properties()),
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
      case LineReader::Status::tooLong:
        // The id is null because the line was never parsed. The loop then goes on with the next
        // request.
        if (!send(errorReply(Properties(), "request exceeds the " +
                                               std::to_string(options_.maximumLineBytes) +
                                               "-byte line limit"))) {
          return 1;
        }
        break;
      case LineReader::Status::endOfInput:
      case LineReader::Status::failed:
      case LineReader::Status::timedOut:
        // However the input ends, the status is 0; 1 stands for a failed write.
        return 0;
    }
  }
}

// Uses what the members stored when they were made, so no provider is called and no view is built.
// Controls have no "families" key at all, rather than an empty list.
Properties WidgetBundleServer::announcement() const {
  Properties members = Properties::array();
  for (const WidgetBundleMember& member : members_) {
    Properties json{
        {"kind", member.kind()},
        {"type", member.type() == WidgetBundleMember::Type::widget ? "widget" : "control"},
        {"displayName", member.displayName()},
        {"description", member.description()},
        {"localizedDisplayName", member.localizedDisplayName()},
        {"localizedDescription", member.localizedDescription()}};
    if (member.type() == WidgetBundleMember::Type::widget) {
      Properties families = Properties::array();
      for (WidgetFamily family : member.families()) families.push_back(toString(family));
      json["families"] = std::move(families);
    }
    members.push_back(std::move(json));
  }
  return Properties{{"protocol", kWidgetProtocolVersion}, {"members", std::move(members)}};
}

// Until the id is known to be an integer, errors carry a null id; from then on they carry the
// request's own. An id sent as the text "7" is refused.
Properties WidgetBundleServer::reply(std::string_view requestLine) {
  Properties request;
  try {
    request = parseOrderedJSONText(requestLine);
  } catch (const DecodingError& error) {
    return errorReply(Properties(), std::string("request is not JSON: ") + error.what());
  }
  if (!request.is_object()) return errorReply(Properties(), "request is not a JSON object");
  const auto id = request.find("id");
  if (id == request.end() || !id->is_number_integer()) {
    return errorReply(Properties(), "request lacks an integer \"id\"");
  }
  try {
    return answer(request, *id);
  } catch (const RequestError& error) {
    return errorReply(*id, error.what());
  } catch (const UnknownIntentError& error) {
    // These two messages go to the host as they are. The general handler must stay last, as it
    // would also take a RequestError; it marks failures from inside the extension, such as a
    // provider that did not complete its snapshot, with a prefix.
    return errorReply(*id, error.what());
  } catch (const std::exception& error) {
    return errorReply(*id, std::string("the extension failed: ") + error.what());
  }
}

Properties WidgetBundleServer::answer(const Properties& request, const Properties& id) {
  const std::string& op = requiredText(request, "op");
  // Each op below adds its one result key to this reply, except perform, which returns its own. If
  // an op throws, this reply is dropped and the caller builds an error instead.
  Properties ok{{"id", id}, {"ok", true}};
  if (op == "placeholder") {
    // The kind is looked up before the family is read, so a request with both wrong is told about
    // the kind.
    ok["entry"] = widget(request).placeholder(requiredFamily(request));
  } else if (op == "snapshot") {
    ok["entry"] = widget(request).snapshot(requiredFamily(request));
  } else if (op == "timeline") {
    ok["timeline"] = widget(request).timeline(requiredFamily(request));
  } else if (op == "view") {
    // Each widget keeps its own entries, so the request must name the kind that gave out the entry
    // id as well as the id.
    const WidgetBundleMember& member = widget(request);
    const auto entry = request.find("entry");
    if (entry == request.end() || !entry->is_number_integer()) {
      throw RequestError("request lacks the integer \"entry\": the id a timeline gave an entry");
    }
    const auto entryId = entry->get<std::int64_t>();
    auto view = member.view(entryId, viewEnvironment(request, requiredFamily(request)));
    if (!view) {
      throw RequestError("no entry " + std::to_string(entryId) +
                         " is kept: the extension keeps those of its last timeline, snapshot "
                         "and placeholder");
    }
    ok["view"] = std::move(*view);
  } else if (op == "controls") {
    ok["controls"] = controls();
  } else if (op == "intents") {
    ok["intents"] = intents();
  } else if (op == "perform") {
    return perform(request, id);
  } else {
    throw RequestError("unknown op \"" + op + "\"");
  }
  return ok;
}

const WidgetBundleMember& WidgetBundleServer::widget(const Properties& request) const {
  const std::string& kind = requiredText(request, "kind");
  for (const WidgetBundleMember& member : members_) {
    // The first member of this kind decides: if it is a control the request is refused at once,
    // and later members of the same kind are not reached.
    if (member.kind() != kind) continue;
    if (member.type() != WidgetBundleMember::Type::widget) {
      throw RequestError("\"" + kind + "\" is a control, not a widget");
    }
    return member;
  }
  throw RequestError("no widget of kind \"" + kind + "\"");
}

Properties WidgetBundleServer::controls() const {
  Properties controls = Properties::array();
  for (const WidgetBundleMember& member : members_) {
    // Every label is built anew for this request, on the main thread. If one control throws, the
    // whole reply becomes an error.
    if (member.type() == WidgetBundleMember::Type::control) controls.push_back(member.control());
  }
  return controls;
}

Properties WidgetBundleServer::intents() const {
  Properties intents = Properties::array();
  for (const IntentRunner::Declaration& declaration : runner_.declarations()) {
    intents.push_back({{"type", declaration.typeName}, {"title", declaration.title.resolved()}});
  }
  return intents;
}

Properties WidgetBundleServer::perform(const Properties& request, const Properties& id) {
  const std::string& typeName = requiredText(request, "intent");
  // Shared with the completion, which may come after this reply gave up on it.
  auto completed = std::make_shared<std::optional<std::string>>();
  // The completion holds its own references to the result and the recorder, so it can still run
  // after this function has returned. It copies the name at once because the next delivery
  // overwrites it. The optional tells a completion with an empty name from none at all.
  runner_.run(typeName, [completed, recorder = recorder_](IntentResult) {
    completed->emplace(recorder->last());
  });
  // Waits by running the main loop, so work queued there can go on; simply blocking would hold up
  // a completion that needs the main thread.
  RunLoop::main().runUntil([&completed] { return completed->has_value(); },
                           options_.performTimeLimit);
  if (!completed->has_value()) {
    throw RequestError("intent \"" + typeName + "\" did not complete within " +
                       std::to_string(options_.performTimeLimit.count()) + " ms");
  }
  // The first dereference goes through the shared pointer, the second through the optional, which
  // the check above has shown to be set.
  return Properties{{"id", id}, {"ok", true}, {"delivered", **completed}};
}

}  // namespace platform
