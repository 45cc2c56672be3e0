/*
 * Turns HTTP requests under the workbench's prefix into calls on `Workbench` or on the publisher,
 * and their results into responses. `route` checks the language first, then picks the handler by
 * method and remaining path. The helpers parse query values and the JSON body into typed
 * optionals, and an empty one ends in a 400 before anything is drawn or published. A failing
 * extension gives 502 for the entries and 404 for a picture, and a failed write gives 500.
 */
#include "widget-host/screen/WorkbenchRoutes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONParser.h"
#include "platform/imaging/UIImage.h"
#include "widget-host/screen/RequestParameters.h"

namespace platform {
namespace {

// The closing slash is part of the match, so a path of just "/workbench" is not taken here.
constexpr std::string_view kPrefix = "/workbench/";
// A day: no track is longer.
constexpr double kMaxElapsedSeconds = 86400;
// As many queued tracks as a host application publishes.
constexpr std::size_t kMaxQueuedTracks = 32;

// An empty picture has several causes, such as a family the widget does not offer, an index past
// the last control or a failing extension. The page gets the same 404 for each.
HttpResponse png(const std::optional<Data>& picture) {
  if (!picture) return {404, "text/plain", "no picture: the extension gave none\n"};
  return {200, "image/png", std::string(picture->view())};
}

HttpResponse refused(const std::string& why) { return {400, "text/plain", why + "\n"}; }

// "en" when none is given; the workbench refuses one it does not offer.
std::string locale(const HttpRequest& request) {
  const std::string* text = query::parameter(request, "locale");
  return text == nullptr ? "en" : *text;
}

// The mode asked for; none when none is (each family's own), nothing for an unknown name.
std::optional<std::optional<RenderingMode>> mode(const HttpRequest& request) {
  const std::string* text = query::parameter(request, "mode");
  // The outer optional has to be filled here: a bare `std::nullopt` would count as an unknown name
  // and make `route` refuse the request.
  if (text == nullptr) return std::optional<RenderingMode>();
  if (const auto named = renderingModeFromString(*text)) return std::optional<RenderingMode>(named);
  return std::nullopt;
}

// A moment in seconds since the reference date, as the entries give theirs.
std::optional<Date> moment(const HttpRequest& request) {
  const std::string* text = query::parameter(request, "at");
  if (text == nullptr) return std::nullopt;
  double value = 0;
  const char* end = text->data() + text->size();
  const auto parsed = std::from_chars(text->data(), end, value);
  // The whole text must be the number, so "12x" is refused, as is an empty value. `from_chars`
  // also accepts "inf" and "nan", which is why finiteness is tested separately.
  if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value)) return std::nullopt;
  return Date(value);
}

// The pointer returned points into `object` and lasts only as long as that JSON value. The bound
// counts bytes, not characters: 1024 pass and 1025 do not.
const std::string* boundedText(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  const auto& text = found->get_ref<const std::string&>();
  return text.size() <= WorkbenchRoutes::kMaxTextBytes ? &text : nullptr;
}

// The record's fields in the page's JSON form; nothing when one is missing, of another type or
// out of bounds.
std::optional<WorkbenchRecord> recordFrom(const std::string& body) {
  nlohmann::json form;
  try {
    form = parseJSONText(body);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!form.is_object()) return std::nullopt;
  const std::string* title = boundedText(form, "title");
  const std::string* artist = boundedText(form, "artist");
  const auto playing = form.find("playing");
  const auto elapsed = form.find("elapsed");
  const auto queue = form.find("queue");
  // Each field is tested for presence before its type, and all types are settled before the `get`
  // calls below, which would throw on a wrong one. `is_number` takes both 12 and 12.5 for the
  // elapsed time.
  if (title == nullptr || artist == nullptr || playing == form.end() || !playing->is_boolean() ||
      elapsed == form.end() || !elapsed->is_number() || queue == form.end() || !queue->is_array() ||
      queue->size() > kMaxQueuedTracks) {
    return std::nullopt;
  }
  const double seconds = elapsed->get<double>();
  // Written as a negated range so that a NaN, which fails every comparison, is refused too. Both 0
  // and 86400 pass.
  if (!(seconds >= 0 && seconds <= kMaxElapsedSeconds)) return std::nullopt;
  // The texts are copied into the record because `form`, which the pointers refer to, ends with
  // this function.
  WorkbenchRecord record{*title, *artist, playing->get<bool>(), seconds, {}};
  for (const nlohmann::json& track : *queue) {
    // One bad track refuses the whole record, so a shortened queue is never published.
    if (!track.is_object()) return std::nullopt;
    const std::string* trackTitle = boundedText(track, "title");
    const std::string* trackArtist = boundedText(track, "artist");
    if (trackTitle == nullptr || trackArtist == nullptr) return std::nullopt;
    record.queue.push_back({*trackTitle, *trackArtist});
  }
  return record;
}

HttpResponse published(const std::optional<std::string>& failure) {
  if (failure) return {500, "text/plain", "not published: " + *failure + "\n"};
  return {200, "application/json", "{}"};
}

}  // namespace

std::optional<HttpResponse> WorkbenchRoutes::route(const HttpRequest& request,
                                                   const DeviceGeometry& shown) {
  // Nothing is returned only for paths outside the prefix, which leaves them to the caller. An
  // unknown path inside it gets the 404 at the end.
  if (!request.path.starts_with(kPrefix)) return std::nullopt;
  const std::string_view what = std::string_view(request.path).substr(kPrefix.size());
  // Each language is an extension process: only those offered are started.
  const auto& offered = Workbench::locales();
  // This holds for the edits as well, though they do not use the language. Without the parameter
  // they pass as "en".
  if (std::find(offered.begin(), offered.end(), locale(request)) == offered.end())
    return refused("unknown locale");
  if (request.method == "GET" && what == "entries") {
    std::string error;
    const auto entries = workbench_.entries(locale(request), error);
    if (!entries) return HttpResponse{502, "text/plain", error + "\n"};
    return HttpResponse{200, "application/json", entries->dump()};
  }
  if (request.method == "GET" && (what == "widget.png" || what == "control.png")) {
    const DeviceGeometry* on = query::device(request, shown);
    const auto drawnIn = mode(request);
    const auto behind = query::wallpaper(request);
    // `drawnIn` is empty only for an unknown mode name. A request without a mode passes, with an
    // empty inner value.
    if (on == nullptr || !drawnIn || !behind) return refused("unknown device, mode or wallpaper");
    if (what == "control.png") {
      const auto at = query::index(request);
      if (!at) return refused("bad index");
      return png(workbench_.controlPicture(locale(request), *at, *on, *drawnIn, *behind));
    }
    const auto which = query::family(request);
    const auto at = moment(request);
    // This refuses names that are no family at all. A known family that the widget does not offer
    // passes here and ends as a 404 from `png`.
    if (!which || !at) return refused("unknown family, or no moment");
    return png(workbench_.widgetPicture(locale(request), *which, *on, *drawnIn, *behind, *at));
  }
  if (request.method == "POST" && what == "record") return publishRecord(request);
  if (request.method == "POST" && what == "cover") return publishCover(request);
  return HttpResponse{404, "text/plain", "not found\n"};
}

HttpResponse WorkbenchRoutes::publishRecord(const HttpRequest& request) {
  const auto record = recordFrom(request.body);
  if (!record) {
    // The limits in this text repeat `kMaxTextBytes`, `kMaxElapsedSeconds` and `kMaxQueuedTracks`
    // by hand, so they must be changed together.
    return refused(
        "a record needs a title and an artist (at most 1024 bytes each), playing, elapsed "
        "seconds (0 to a day) and a queue of at most 32 tracks");
  }
  return published(publisher_.record(*record));
}

HttpResponse WorkbenchRoutes::publishCover(const HttpRequest& request) {
  // The bytes published are the ones received. The decoding below is only a test, and its image is
  // thrown away.
  const Data bytes = Data::fromString(request.body);
  // Stored, a file the widget cannot show would only show the placeholder.
  if (!UIImage::fromData(bytes, 1, 1))
    return refused("not a cover the widget can show (a JPEG, PNG, WebP or GIF)");
  return published(publisher_.cover(bytes));
}

}  // namespace platform
