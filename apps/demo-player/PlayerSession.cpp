/*
 * Runs the player as one loop that ends when a signal sets a flag. A request from the delivery
 * socket or from MPRIS goes through check and then perform, which changes the engine, publishes
 * the result and puts the old state back if the store refuses it. Between requests each turn lets
 * the clock move the track on and publishes that too. The order in runPlayer matters: flags,
 * playlist, signal handlers, session, loop.
 */
#include "apps/demo-player/PlayerSession.h"

#include <csignal>
#include <fstream>
#include <iterator>

#include "apps/demo-player/DemoPlayer.h"
#include "apps/demo-player/UsageError.h"
#include "platform/commandline/CommandLineFlags.h"
#include "platform/foundation/DeviceRoot.h"
#include "shared/NowPlayingWidgetStoreWrites.h"

namespace melodrift {
namespace {

// How often the player looks at its clock when no message arrives.
constexpr int kTurnMilliseconds = 200;

// Global because a signal handler receives no pointer to a session; it is all that the handler and
// the loop share.
std::atomic<bool> stopRequested{false};

// Only sets the flag: logging or tearing down the session from a signal handler would not be
// async-signal-safe.
extern "C" void requestStop(int /*signal*/) { stopRequested.store(true); }

// A track without a cover and a cover that cannot be opened both give nothing, so a missing image
// file does not by itself stop a track from being published.
std::optional<platform::Data> readCover(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  return platform::Data(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace

// The match is exact and case-sensitive. Keep the list in step with PlayerEngine::perform: its
// result is not looked at here, so a name known only to this list would still be published and
// answered as done.
bool PlayerSession::isKnownIntent(const std::string& typeName) {
  for (const char* known : {"TogglePlaybackIntent", "SkipNextIntent", "SkipPreviousIntent",
                            "ToggleShuffleIntent", "ToggleStarCurrentTrackIntent"}) {
    if (typeName == known) return true;
  }
  return false;
}

std::unique_ptr<PlayerSession> PlayerSession::start(std::vector<PlaylistTrack> tracks,
                                                    std::ostream& log) {
  // The seed is a constant, so each run hands the engine the same one.
  PlayerEngine engine(std::move(tracks), platform::Date::now(), /*shuffleSeed=*/20261218);
  // The constructor is private, out of reach of std::make_unique.
  std::unique_ptr<PlayerSession> session(new PlayerSession(std::move(engine), log));
  using Message = platform::IntentDeliveryListener::Message;
  // The handlers keep this raw pointer. It stays valid because the session lives on the heap at a
  // fixed address and owns the listener that holds them.
  PlayerSession* self = session.get();
  std::string error;
  session->listener_ = platform::IntentDeliveryListener::listen(
      [&log](const std::string& line) { log << "demo-player: " << line << std::endl; },
      {[](const Message& message) { return check(message); },
       [self](const Message& message, const platform::IntentDeliveryListener::Answer& answer) {
         answer(self->perform(message));
       }},
      error);
  if (!session->listener_) {
    log << "demo-player: " << error << std::endl;
    return nullptr;
  }
  session->loop_.add(session->listener_->source());
  session->loop_.add(session->mainContext_.source());
  // MPRIS is joined before the first publish, so that publish can already update it. A failure of
  // that publish is logged and the session starts anyway.
  session->joinMpris();
  static_cast<void>(session->publish(/*trackChanged=*/true));
  return session;
}

void PlayerSession::joinMpris() {
  std::string reason;
  mpris_ = MprisPresence::start(
      engine_,
      [this](
          const platform::IntentDeliveryListener::Message& message) -> std::optional<std::string> {
        // MPRIS has a single callback, so the check that the listener takes as a function of its
        // own is made here before performing.
        if (auto refusal = check(message)) return refusal;
        return perform(message);
      },
      reason);
  if (!mpris_) {
    log_ << "demo-player: MPRIS is off (" << reason
         << "); the widget and its buttons work as before" << std::endl;
    return;
  }
  log_ << "demo-player: on MPRIS as " << MprisPresence::kBusName << std::endl;
}

PlayerSession::PlayerSession(PlayerEngine engine, std::ostream& log)
    : engine_(std::move(engine)), log_(log) {}

NowPlayingWidgetStoreWrites::Failure PlayerSession::publish(bool trackChanged) {
  const PlaylistTrack& track = engine_.currentTrack();
  // The artwork goes first, so a widget that reloads on the new record finds its cover.
  auto failure = trackChanged
                     ? NowPlayingWidgetStoreWrites::saveArtworkData(readCover(track.coverPath))
                     : std::nullopt;
  // Skipped when the artwork failed, so a new record is not saved beside the previous track's
  // cover.
  if (!failure)
    failure = NowPlayingWidgetStoreWrites::save(engine_.snapshot(platform::Date::now()));
  if (failure) {
    log_ << "demo-player: could not publish \"" << track.title << "\": " << *failure << std::endl;
  } else {
    log_ << "demo-player: published \"" << track.title << "\" ("
         << (engine_.isPlaying() ? "playing" : "paused") << ")" << std::endl;
    // Reached only after the store took the record, so MPRIS is not told of a state that perform
    // is about to undo.
    if (mpris_) mpris_->update(platform::Date::now());
  }
  return failure;
}

std::optional<std::string> PlayerSession::check(
    const platform::IntentDeliveryListener::Message& message) {
  using Kind = platform::IntentDeliveryListener::Message::Kind;
  if (message.kind == Kind::openURL) {
    if (message.value != kDeepLink) return "unknown link";
    return std::nullopt;
  }
  if (!isKnownIntent(message.value)) return "unknown intent";
  return std::nullopt;
}

std::optional<std::string> PlayerSession::perform(
    const platform::IntentDeliveryListener::Message& message) {
  using Kind = platform::IntentDeliveryListener::Message::Kind;
  if (message.kind == Kind::openURL) {
    log_ << "demo-player: opened the now-playing screen (" << kDeepLink << ")" << std::endl;
    return std::nullopt;
  }
  // A copy of the whole engine, so that a rollback also restores the queue, the stars and the
  // random generator.
  const PlayerEngine before = engine_;
  engine_.perform(message.value, platform::Date::now());
  log_ << "demo-player: " << message.value << std::endl;
  // Compares playlist indices, not queue positions. If a reordering moves track 4 from position 4
  // to position 0, both sides still read 4 and the cover is not written again.
  const bool trackChanged =
      before.queue()[before.position()] != engine_.queue()[engine_.position()];
  const auto failure = publish(trackChanged);
  if (!failure) return std::nullopt;
  // A refused intent changes nothing: the player, and the cover if it went
  // out, return to what is still published.
  engine_ = before;
  // The failure may have come before or after the new cover was written, so the old one is written
  // back in both cases. The result is dropped because the first failure is the one to report.
  if (trackChanged) {
    static_cast<void>(
        NowPlayingWidgetStoreWrites::saveArtworkData(readCover(engine_.currentTrack().coverPath)));
  }
  return "not published: " + *failure;
}

void PlayerSession::turn(int timeoutMilliseconds) {
  loop_.runOnce(timeoutMilliseconds);
  // Done before the clock step, so the publish below does not update a lost connection. The reset
  // also makes the message appear once; the bus is not joined again.
  if (mpris_ && !mpris_->connected()) {
    mpris_.reset();
    log_ << "demo-player: MPRIS is off (the session bus went away); the widget and its buttons "
            "work as before"
         << std::endl;
  }
  // Unlike in perform, a failed publish is not rolled back here: the player stays on the new track
  // and publish has logged the reason.
  if (engine_.advance(platform::Date::now())) static_cast<void>(publish(/*trackChanged=*/true));
}

// The flag is read only between turns, so a stop takes effect once the current turn has returned.
void PlayerSession::run(const std::atomic<bool>& stop) {
  while (!stop.load()) turn(kTurnMilliseconds);
}

int runPlayer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  std::optional<std::string> playlistPath;
  try {
    std::string problem;
    const auto read = platform::readCommandLine(
        {{"--playlist"}, {"--root"}, {.name = "--help", .takesValue = false, .shortName = 'h'}},
        arguments, problem, {.flagLikeValuesAreMissing = true});
    if (!read) throw UsageError(problem);
    // Looked at before the other checks, so --help works without --playlist.
    if (read->values.contains("--help")) {
      out << "usage: demo-player run --playlist FILE [--root DIR]\n"
             "Plays the playlist, obeys the widget's intents and publishes every change.\n"
             "An intent is answered ok only once its change is published; when the\n"
             "store cannot take it, the player stays as it was and answers refused.\n"
             "Tracks shorter than 0.5 s play for 0.5 s.\n"
             "Stops on Ctrl-C (SIGINT) or SIGTERM, leaving the last state published.\n";
      return kExitSuccess;
    }
    if (!read->rest.empty()) {
      const std::string& word = read->rest.front();
      // Only the flag's name is reported: "--speed=2" becomes "--speed", while a plain word such
      // as "a=b" is shown whole.
      throw UsageError("run: unknown argument " +
                       (word.rfind("--", 0) == 0 ? word.substr(0, word.find('=')) : word));
    }
    // Walked in the order given, so the last --playlist wins. The root is overridden before the
    // session starts publishing.
    for (const auto& [flag, value] : read->inOrder) {
      if (flag == "--playlist") playlistPath = value;
      if (flag == "--root") platform::DeviceRoot::override(value);
    }
    if (!playlistPath) throw UsageError("run: --playlist FILE is required");
  } catch (const UsageError& error) {
    err << "demo-player: " << error.what() << "\nTry 'demo-player run --help'.\n";
    return kExitUsage;
  }

  std::vector<PlaylistTrack> tracks;
  try {
    tracks = loadPlaylist(*playlistPath);
  } catch (const std::exception& error) {
    err << "demo-player: " << error.what() << "\n";
    return kExitFailure;
  }
  // Before the socket appears: a stop asked for while starting is then a clean one.
  struct sigaction action {};
  // The zeroed flags leave SA_RESTART off, so a signal can cut short a blocking call.
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  auto session = PlayerSession::start(std::move(tracks), err);
  if (!session) return kExitFailure;
  out << "demo-player: playing " << *playlistPath << "; stop with Ctrl-C" << std::endl;
  session->run(stopRequested);
  out << "demo-player: stopped; the last state stays published" << std::endl;
  return kExitSuccess;
}

}  // namespace melodrift
