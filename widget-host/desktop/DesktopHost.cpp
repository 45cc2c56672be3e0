#include "widget-host/desktop/DesktopHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>

#include <glib-unix.h>

namespace platform {
namespace {

// The longest sleep: nothing needs a look sooner when nothing happens.
constexpr double kLongestWaitMilliseconds = 60000;
// The finest scale of the display's monitors, as far as the canvas paints (3): the widgets'
// bitmaps are made for it, so a picture on the screen is the one `render` makes at that scale.
int finestScreenScale() {
  int finest = 1;
  GListModel* monitors = gdk_display_get_monitors(gdk_display_get_default());
  for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
    auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i));
    finest = std::max(finest, gdk_monitor_get_scale_factor(monitor));
    g_object_unref(monitor);
  }
  return std::min(finest, HomeScreen::kFinestPageScale);
}

}  // namespace

DesktopHost::DesktopHost(ExtensionClient& client, const DeviceGeometry& device,
                         const Locale& locale, const std::vector<WidgetFamily>& families,
                         std::ostream& log)
    : log_(log),
      device_(device),
      screen_(client, device, finestScreenScale(), locale, finestScreenScale()),
      extensionBinary_(ExtensionClient::defaultExecutablePath()),
      window_(
          families, device,
          FamilyPane::Actions{[this](WidgetFamily family, Point point, std::uint64_t shownEntry) {
                                tap(family, point, shownEntry);
                              },
                              [this](WidgetFamily family) { open(family); }}) {
  for (const int descriptor :
       {watcher_.descriptor(), extensionBinary_.descriptor(), deliveries_.descriptor()}) {
    sources_.push_back(g_unix_fd_add(descriptor, G_IO_IN, woken, this));
  }
  // Moved to a screen of another scale: the pictures are painted afresh for it.
  g_signal_connect_swapped(window(), "notify::scale-factor", G_CALLBACK(scaleChanged), this);
}

void DesktopHost::scaleChanged(gpointer self) { static_cast<DesktopHost*>(self)->update(); }

DesktopHost::~DesktopHost() {
  // The window outlives this body a moment: nothing it signals reaches the host after it.
  g_signal_handlers_disconnect_by_data(window(), this);
  for (const guint source : sources_) g_source_remove(source);
  if (timer_ != 0) g_source_remove(timer_);
}

void DesktopHost::start() {
  update();
  gtk_window_present(window());
}

gboolean DesktopHost::woken(gint /*descriptor*/, GIOCondition /*condition*/, gpointer self) {
  static_cast<DesktopHost*>(self)->update();
  return G_SOURCE_CONTINUE;
}

gboolean DesktopHost::timedOut(gpointer self) {
  auto* host = static_cast<DesktopHost*>(self);
  host->timer_ = 0;
  host->update();
  return G_SOURCE_REMOVE;
}

void DesktopHost::update() {
  const Date now = Date::now();
  for (const DeliveryQueue::Finished& finished : deliveries_.takeFinished())
    screen_.delivered(finished.delivery, finished.outcome, now);
  if (extensionBinary_.rebuilt(ExecutableWatcher::Clock::now())) screen_.extensionReplaced(now);
  screen_.refresh(now, watcher_.changed());

  const bool newEntry = faceShown_ != screen_.entryGeneration();
  for (const auto& pane : window_.panes()) {
    // While the extension fails nothing is drawn, and the last picture stays.
    const WidgetRenderTree* tree = screen_.renderTree(pane->family(), device_, now);
    if (tree == nullptr) continue;
    if (newEntry) {
      if (const auto face = screen_.face(pane->family(), device_, now)) pane->showFace(*face);
    }
    pane->show(*tree, screen_.entryGeneration(), now);
  }
  faceShown_ = screen_.entryGeneration();
  printLog();

  const Date later = Date::now();
  double waitMilliseconds = std::clamp(screen_.nextChange(later).timeIntervalSince(later) * 1000,
                                       0.0, kLongestWaitMilliseconds);
  if (const auto recheck = watcher_.recheckAfter()) {
    waitMilliseconds = std::min(waitMilliseconds, static_cast<double>(recheck->count()));
  }
  if (const auto settles = extensionBinary_.settlesAt()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *settles - ExecutableWatcher::Clock::now());
    waitMilliseconds =
        std::min(waitMilliseconds, static_cast<double>(std::max<long long>(left.count(), 0)));
  }
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = g_timeout_add(static_cast<guint>(std::ceil(waitMilliseconds)), timedOut, this);
}

void DesktopHost::printLog() {
  const auto& log = screen_.log();
  const auto unseen = std::min<std::uint64_t>(screen_.logLinesAdded() - printed_, log.size());
  for (auto line = log.end() - static_cast<std::ptrdiff_t>(unseen); line != log.end(); ++line)
    log_ << line->text << std::endl;
  printed_ = screen_.logLinesAdded();
}

void DesktopHost::tap(WidgetFamily family, Point point, std::uint64_t shownEntry) {
  // Judged on the picture the click was made on, as the page's taps are: never on a newer layout.
  deliver(screen_.tapWidget(family, device_, point, Date::now(), std::to_string(shownEntry)));
}

void DesktopHost::open(WidgetFamily family) {
  deliver(screen_.openWidget(family, device_, Date::now()));
}

void DesktopHost::deliver(TapOutcome outcome) {
  // What did not come to a delivery is in the log already.
  if (outcome.delivery) deliveries_.add(nextTicket_++, *std::move(outcome.delivery));
  // A tap may have made the extension fail or logged: look again now.
  update();
}

}  // namespace platform
