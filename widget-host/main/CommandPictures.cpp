#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/intents/IntentDeliveryClient.h"
#include "widget-host/layout/HitTest.h"
#include "widget-host/layout/LayoutEngine.h"
#include "widget-host/main/OutputFile.h"
#include "widget-host/main/WidgetHostCommand.h"
#include "widget-host/paint/GalleryPainter.h"
#include "widget-host/paint/WidgetPicture.h"
#include "widget-host/text/FontConfiguration.h"
#include "widget-host/text/PangoTextMeasurer.h"

namespace platform {
namespace {

std::optional<int> scaleArgument(const SubcommandFlags& arguments, std::ostream& err) {
  const auto given = arguments.values.find("--scale");
  if (given == arguments.values.end()) return kDefaultPictureScale;
  if (given->second == "1" || given->second == "2" || given->second == "3")
    return std::stoi(given->second);
  err << "widget-host: --scale takes 1, 2 or 3, not '" << given->second << "'\n";
  return std::nullopt;
}

// Writes the picture whole or not at all, so a failed run leaves the last good one.
bool writePicture(const Data& picture, const std::string& path, std::ostream& out,
                  std::ostream& err) {
  if (const auto failure = writeOutputFile(path, picture.view(), out)) {
    err << "widget-host: " << *failure << "\n";
    return false;
  }
  // On standard output the picture is all there is.
  if (path != "-") out << "wrote " << path << " (" << picture.size() << " bytes)\n";
  return true;
}

std::optional<Date> momentArgument(const SubcommandFlags& arguments, std::ostream& err) {
  const auto given = arguments.values.find("--at");
  if (given == arguments.values.end()) return Date::now();
  if (const auto moment = Date::fromISO8601(given->second)) return moment;
  try {
    std::size_t used = 0;
    const double seconds = std::stod(given->second, &used);
    if (used == given->second.size() && std::isfinite(seconds)) return Date(seconds);
  } catch (const std::exception&) {
  }
  err << "widget-host: --at takes a moment in ISO 8601 (2026-05-01T12:00:00Z) or seconds since "
         "2001-01-01 00:00:00 UTC, not '"
      << given->second << "'\n";
  return std::nullopt;
}

std::optional<std::string> outputArgument(const SubcommandFlags& arguments, std::ostream& err) {
  const auto given = arguments.values.find("-o");
  if (given == arguments.values.end()) {
    err << "widget-host: -o FILE.png is required\n";
    return std::nullopt;
  }
  // A picture's bytes on a terminal are noise that can leave it in a strange state.
  if (given->second == "-" && ::isatty(STDOUT_FILENO) == 1) {
    err << "widget-host: -o - writes the picture to standard output, which is a terminal; "
           "pipe it to a program or name a file\n";
    return std::nullopt;
  }
  return given->second;
}

// The --mode flag; none when absent (the family's own), nothing (message on `err`) when unknown.
std::optional<std::optional<RenderingMode>> modeArgument(const SubcommandFlags& arguments,
                                                         std::ostream& err) {
  const auto given = arguments.values.find("--mode");
  if (given == arguments.values.end()) return std::optional<RenderingMode>();
  if (const auto mode = renderingModeFromString(given->second))
    return std::optional<RenderingMode>(mode);
  err << "widget-host: --mode takes " << renderingModeNames() << ", not '" << given->second
      << "'\n";
  return std::nullopt;
}

// What --also asks for: a family, drawn once more in a locale, a mode or both.
struct AlsoDrawn {
  WidgetFamily family;
  std::optional<Locale> locale;
  std::optional<RenderingMode> mode;
};

// FAMILY@X or FAMILY@X@Y, each of X and Y a mode or a locale (the modes' names are no locale's).
std::optional<AlsoDrawn> parseAlso(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  const auto family = widgetFamilyFromString(parts.front());
  if (!family || parts.size() < 2 || parts.size() > 3) return std::nullopt;
  AlsoDrawn also{*family, std::nullopt, std::nullopt};
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (const auto mode = renderingModeFromString(parts[i]); mode && !also.mode) {
      also.mode = mode;
    } else if (const auto locale = Locale::fromName(parts[i]);
               locale && !also.locale && !parts[i].empty()) {
      also.locale = locale;
    } else {
      return std::nullopt;
    }
  }
  return also;
}

// A tap the host application did not carry out is a failure, said so on `err` with what to do.
int tapStatus(const DeliveryOutcome& outcome, std::ostream& err) {
  switch (outcome.status) {
    case DeliveryOutcome::Status::delivered:
    case DeliveryOutcome::Status::unconfirmed:
      return 0;
    case DeliveryOutcome::Status::notListening:
      err << "widget-host tap: start the host application (demo-player run --playlist FILE, or "
             "mpris-bridge) on this device root, then tap again\n";
      return 1;
    case DeliveryOutcome::Status::refused:
    case DeliveryOutcome::Status::failed:
      return 1;
  }
  return 1;
}

// Views handed from the thread that asks the extension for them to the one
// that lays them out, in order; a missing view ends them.
class ArrivingViews {
 public:
  struct Arrived {
    WidgetFamily family;
    LayoutDirection direction;
    std::optional<RenderingMode> mode;  // none: the family's own
    std::optional<View> view;
  };

  // Hands one on; false when it was missing, so the asking stops there.
  bool add(WidgetFamily family, LayoutDirection direction, std::optional<RenderingMode> mode,
           std::optional<View> view) {
    const bool present = view.has_value();
    {
      const std::lock_guard lock(mutex_);
      arrived_.push_back(Arrived{family, direction, mode, std::move(view)});
      ended_ = !present;
    }
    changed_.notify_one();
    return present;
  }
  void end() {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_one();
  }
  // The next view, waiting for it; none once they have ended.
  std::optional<Arrived> next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !arrived_.empty() || ended_; });
    if (arrived_.empty()) return std::nullopt;
    Arrived first = std::move(arrived_.front());
    arrived_.pop_front();
    return first;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Arrived> arrived_;
  bool ended_ = false;
};

}  // namespace

int runRenderCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err) {
  const auto family = familyArgument(arguments, std::nullopt, err);
  const auto scale = scaleArgument(arguments, err);
  const auto moment = momentArgument(arguments, err);
  const auto output = outputArgument(arguments, err);
  const auto device = deviceArgument(arguments, err);
  const auto mode = modeArgument(arguments, err);
  if (!family || !scale || !moment || !output || !device || !mode) return 2;
  const std::jthread fonts(loadFontConfiguration);
  ExtensionClient client = makeExtensionClient(arguments);
  const auto kind = widgetKindArgument(arguments, client, err);
  if (!kind) return 1;
  const auto drawn = firstEntryView(client, *kind, *family,
                                    ExtensionDisplay::of((*device)->family(*family), *scale), err);
  if (!drawn) return 1;
  const Data picture = renderWidgetPNG(*drawn, *family, *scale, *moment, **device,
                                       PictureStyle(Backdrop::wallpaper, *mode),
                                       layoutDirectionOf(localeArgument(arguments)));
  return writePicture(picture, *output, out, err) ? 0 : 1;
}

int runGalleryCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err) {
  const auto scale = scaleArgument(arguments, err);
  const auto output = outputArgument(arguments, err);
  const auto device = deviceArgument(arguments, err);
  std::optional<AlsoDrawn> also;
  if (const auto given = arguments.values.find("--also"); given != arguments.values.end()) {
    also = parseAlso(given->second);
    if (!also) {
      err << "widget-host gallery: --also takes FAMILY@LOCALE or FAMILY@MODE (a mode: "
          << renderingModeNames()
          << "), or both, e.g. systemMedium@ar, systemSmall@tinted or "
             "accessoryInline@ar@fullColor\n";
      return 2;
    }
  }
  if (!scale || !output || !device) return 2;
  const std::jthread fonts(loadFontConfiguration);
  ExtensionClient client = makeExtensionClient(arguments);
  const auto members = client.bundle();
  if (!members) {
    err << "widget-host gallery: " << members.error << "\n";
    return 1;
  }
  const auto controls = client.controls();
  if (!controls) {
    err << "widget-host gallery: " << controls.error << "\n";
    return 1;
  }
  std::vector<FamilyGeometry> shown;
  for (const auto& member : *members.value) {
    if (member.type != ExtensionBundleMember::Type::widget) continue;
    for (const WidgetFamily family : member.families) shown.push_back((*device)->family(family));
    if (also) shown.push_back((*device)->family(also->family));
  }
  // Captioned by the last part of the kind ("playPauseControl"): the label already shows the name.
  GalleryContent content;
  for (const auto& control : *controls.value) {
    content.controls.push_back({control.kind.substr(control.kind.rfind('.') + 1), control.label});
  }
  // The controls are painted onto their parts of the sheet at once, each
  // widget while the extension makes the next view and it is laid out.
  GalleryPainter painter(shown, content.controls, *scale, Date::now(), **device);
  // The views are asked for on a thread of their own, and each is laid out
  // here as it comes (the first layouts load the fonts) while the extension
  // makes the next.
  ArrivingViews arriving;
  const std::jthread asking([&] {
    const LayoutDirection direction = layoutDirectionOf(localeArgument(arguments));
    for (const auto& member : *members.value) {
      if (member.type != ExtensionBundleMember::Type::widget) continue;
      for (const WidgetFamily family : member.families) {
        auto drawn = firstEntryView(client, member.kind, family,
                                    ExtensionDisplay::of((*device)->family(family), *scale), err);
        if (!arriving.add(family, direction, std::nullopt, std::move(drawn))) return;
      }
      if (also) {
        // In another language, another extension process.
        SubcommandFlags inOtherLocale = arguments;
        if (also->locale) inOtherLocale.values["--locale"] = also->locale->identifier();
        std::optional<ExtensionClient> other;
        if (also->locale) other.emplace(makeExtensionClient(inOtherLocale));
        auto drawn =
            firstEntryView(other ? *other : client, member.kind, also->family,
                           ExtensionDisplay::of((*device)->family(also->family), *scale), err);
        if (!arriving.add(also->family, also->locale ? layoutDirectionOf(*also->locale) : direction,
                          also->mode, std::move(drawn)))
          return;
      }
    }
    arriving.end();
  });
  while (auto next = arriving.next()) {
    if (!next->view) return 1;
    painter.laidOut(
        content.widgets.emplace_back(next->family, *next->view, **device, next->direction),
        next->mode);
    content.widgetModes.resize(content.widgets.size());
    content.widgetModes.back() = next->mode;
  }
  return writePicture(painter.picture(content), *output, out, err) ? 0 : 1;
}

int runTapCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err) {
  const auto family = familyArgument(arguments, std::nullopt, err);
  const auto device = deviceArgument(arguments, err);
  const auto at = arguments.values.find("--at");
  double x = 0, y = 0;
  char comma = 0;
  std::istringstream point(at == arguments.values.end() ? std::string() : at->second);
  if (!(point >> x >> comma >> y) || comma != ',' || !point.eof()) {
    err << "widget-host tap: --at X,Y takes a point in points, e.g. --at 218,127\n";
    return 2;
  }
  if (!family || !device) return 2;
  ExtensionClient client = makeExtensionClient(arguments);
  const auto kind = widgetKindArgument(arguments, client, err);
  if (!kind) return 1;
  // Taps need no pixels: the tree is drawn at the pictures' usual scale.
  const auto drawn =
      firstEntryView(client, *kind, *family,
                     ExtensionDisplay::of((*device)->family(*family), kDefaultPictureScale), err);
  if (!drawn) return 1;
  PangoTextMeasurer measurer;
  const LayoutTree layout = LayoutEngine(measurer).layoutWidget(
      *drawn, *family, (*device)->family(*family), layoutDirectionOf(localeArgument(arguments)));
  const auto hit = hitTest(layout, Point{x, y});
  if (!hit) {
    // The size says where to aim; points are easy to guess wrong.
    const FamilyGeometry& size = (*device)->family(*family);
    out << "nothing: no button and no link at " << x << "," << y << " (the widget is "
        << size.widthPoints << "×" << size.heightPoints << " points)\n";
    return 0;
  }
  if (hit->kind == HitTestResult::Kind::url) {
    const DeliveryOutcome opened = IntentDeliveryClient::openURL(hit->value);
    out << "deep link " << hit->value << ": " << opened << "\n";
    return tapStatus(opened, err);
  }
  const auto performed = client.perform(hit->value);
  if (!performed) {
    err << "widget-host tap: intent " << hit->value << ": " << performed.error << "\n";
    return 1;
  }
  const DeliveryOutcome delivered = IntentDeliveryClient::deliverIntent(hit->value);
  out << "intent " << hit->value << ": performed; " << delivered << "\n";
  return tapStatus(delivered, err);
}

}  // namespace platform
