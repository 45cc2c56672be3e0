// Any line a broken extension can print, read the way the host reads a reply:
// parseReplyLine, the "ok" check, then the reader of the part the request
// expects (picked by the first byte). Only the refusals the host
// handles may come out; anything else would take the host down.
#include <cstdint>
#include <string>

#include "widget-host/process/ExtensionMessages.h"

namespace {

using platform::Properties;

enum class Part : std::uint8_t { announcement, entry, timeline, view, controls, count };

void readPart(Part part, const Properties& reply, const platform::ViewArchiveLimits& limits) {
  namespace protocol = platform::protocol;
  switch (part) {
    case Part::announcement:
      platform::decodeAnnouncement(reply);
      return;
    case Part::entry:
      platform::entryOf(platform::readResult<protocol::PlaceholderRequest>(reply));
      return;
    case Part::timeline:
      platform::timelineOf(platform::readResult<protocol::TimelineRequest>(reply));
      return;
    case Part::view:
      platform::viewOf(platform::readResult<protocol::ViewRequest>(reply), limits);
      return;
    case Part::controls:
      platform::controlsOf(platform::readResult<protocol::ControlsRequest>(reply), limits);
      return;
    case Part::count:
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const auto part = static_cast<Part>(bytes[0] % static_cast<std::uint8_t>(Part::count));
  const std::string line(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  try {
    const Properties reply = platform::parseReplyLine(line);
    // Past the announcement the host wants a true or false "ok" on every reply.
    if (part != Part::announcement && !reply.value("ok", Properties()).is_boolean()) return 0;
    readPart(part, reply, platform::ViewArchiveLimits{});
  } catch (const platform::UnreadableReply&) {
  }
  return 0;
}
