// The bridge against players that misbehave, vanish, come in pairs, and a bus
// that goes away: players of the test's own on a private session bus.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "apps/mpris-bridge/TrackMetadata.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/intents/IntentDeliveryClient.h"
#include "platform/mpris/MprisNames.h"
#include "platform/mpris/MprisObject.h"
#include "platform/mpris/SessionBus.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/apps/mpris-bridge/RunningBridge.h"
#include "tests/support/PrivateSessionBus.h"

namespace melodrift {
namespace {

using Status = platform::DeliveryOutcome::Status;

// Reads GVariant text format. A bad text marks the test as failed but does not stop it, and the
// caller then holds a Variant around null.
glib::Variant parse(const std::string& text) {
  GVariant* value = g_variant_parse(nullptr, text.c_str(), nullptr, nullptr, nullptr);
  if (value == nullptr) ADD_FAILURE() << "bad fixture " << text;
  return glib::Variant(value);
}

// An MPRIS player the test controls, on a connection of its own: any
// metadata, any abilities, and a record of the calls it got.
class FakePlayer {
 public:
  // The name comes without the MPRIS bus prefix. The metadata is GVariant text pasted into a
  // larger dictionary, so it must be a complete a{sv} value. The bus name may not be owned yet on
  // return, see ownsName().
  FakePlayer(const std::string& name, const std::string& metadata,
             const std::string& status = "Playing") {
    std::string error;
    connection_ = mpris::connectToSessionBus(error);
    EXPECT_TRUE(connection_) << error;
    mpris::MprisObject::Handlers handlers;
    // The handlers capture this, so a FakePlayer must stay at one address. The tests hold it
    // through unique_ptr.
    handlers.method = [this](const std::string&, const std::string& method, GVariant*,
                             GDBusMethodInvocation* invocation) {
      // Recorded before the refusal and ignore checks, so a call shows up here even when the
      // player turns it down or does nothing about it.
      calls.push_back(method);
      if (!refusal.empty()) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.example.Refused",
                                                   refusal.c_str());
        return;
      }
      // The reply goes out before any state changes. A caller that took the reply as proof of
      // success would be wrong for a player with ignores set, which is what the later refusal rows
      // rely on.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      if (ignores) return;
      // Play/pause flips the state; next and previous move to another track id.
      if (method == "PlayPause") {
        playing_ = !playing_;
        set(std::string("{'PlaybackStatus': <'") + (playing_ ? "Playing" : "Paused") + "'>}");
      } else if (method == "Next" || method == "Previous") {
        // Starts from the current metadata and replaces only the track id, so the title and artist
        // stay. The number of calls so far makes the id new: "/moved/1" if the first call is Next.
        GVariantDict moved;
        g_variant_dict_init(&moved, metadata_.get());
        const std::string id = "/moved/" + std::to_string(calls.size());
        g_variant_dict_insert(&moved, "mpris:trackid", "o", id.c_str());
        // g_variant_dict_end returns a floating reference. Sinking it gives the Variant a real one
        // to own.
        setMetadata(glib::Variant(g_variant_ref_sink(g_variant_dict_end(&moved))));
      }
    };
    handlers.write = [this](const std::string& interfaceName, const std::string& property,
                            GVariant* value) {
      // Shuffle is the only property that can be written. Returning false turns down the others.
      if (property != "Shuffle") return false;
      calls.push_back(std::string("Shuffle=") + (g_variant_get_boolean(value) ? "true" : "false"));
      // The value belongs to the caller, so a reference of its own is passed on with the update.
      if (!ignores) object_->update(interfaceName.c_str(), {{property, g_variant_ref(value)}});
      return true;
    };
    object_ = mpris::MprisObject::publish(connection_.get(), mpris::kBusNamePrefix + name, false,
                                          handlers, error);
    EXPECT_TRUE(object_) << error;
    object_->update(mpris::kRootInterface, {{"CanRaise", g_variant_new_boolean(TRUE)},
                                            {"Identity", g_variant_new_string(name.c_str())}});
    set("{'PlaybackStatus': <'" + status +
        "'>, 'Position': <int64 5000000>, 'CanControl': <true>, "
        "'CanPlay': <true>, 'CanPause': <true>, 'CanGoNext': <true>, 'CanGoPrevious': <true>, "
        "'Shuffle': <false>, 'Metadata': <" +
        metadata + ">}");
  }
  // Sets Player properties from an a{sv} text, announcing the changed ones.
  void set(const std::string& properties) {
    // Must outlive the loop: the "&s" in the format below lends each name out of this value
    // instead of copying it.
    const glib::Variant values = parse(properties);
    std::vector<mpris::MprisObject::Property> update;
    GVariantIter iterator;
    g_variant_iter_init(&iterator, values.get());
    const char* name = nullptr;
    GVariant* value = nullptr;
    // Each round yields a new reference in value. The loop does not release it, since it is passed
    // on in the update list.
    while (g_variant_iter_next(&iterator, "{&sv}", &name, &value)) {
      // Keeps the stored copy in step with what is announced, so a later Next builds on the newest
      // metadata. It takes a second reference because value itself goes into the update.
      if (std::string_view(name) == "Metadata") metadata_.reset(g_variant_ref(value));
      // Without this, PlayPause would flip an outdated state after a test had set the status
      // directly.
      if (std::string_view(name) == "PlaybackStatus")
        playing_ = std::string_view(g_variant_get_string(value, nullptr)) == "Playing";
      update.emplace_back(name, value);
    }
    // All properties go out in one update, so a test can change several of them together.
    object_->update(mpris::kPlayerInterface, update);
  }
  void setMetadata(glib::Variant metadata) {
    metadata_ = std::move(metadata);
    object_->update(mpris::kPlayerInterface, {{"Metadata", g_variant_ref(metadata_.get())}});
  }
  // Owning a bus name completes only while the main context runs, so callers poll this instead of
  // reading it once.
  bool ownsName() const { return object_->ownsName(); }
  // Owns one more name on the same connection, as VLC owns two.
  void alsoOwn(const std::string& name) {
    g_bus_own_name_on_connection(connection_.get(), (mpris::kBusNamePrefix + name).c_str(),
                                 G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr, nullptr);
  }
  // Filled by handlers that run while the test's own thread serves the main context, so reading it
  // between waits needs no lock.
  std::vector<std::string> calls;
  bool ignores = false;  // answers every call and changes nothing
  std::string refusal;   // answers every call with this error, when set

 private:
  // Declared before object_ because members are destroyed in reverse order: the published object
  // goes first, while its connection still exists.
  glib::Object<GDBusConnection> connection_;
  std::unique_ptr<mpris::MprisObject> object_;
  glib::Variant metadata_;
  bool playing_ = false;
};

// A player that owns its name but never answers: its object is served on a
// main context that nobody runs.
class SilentPlayer {
 public:
  explicit SilentPlayer(const std::string& name) : context_(g_main_context_new()) {
    // GDBus delivers calls for an object to the context that was the thread's default when the
    // object was registered. With this one pushed during publishing, calls to the player queue up
    // where nothing runs them.
    g_main_context_push_thread_default(context_);
    std::string error;
    connection_ = mpris::connectToSessionBus(error);
    EXPECT_TRUE(connection_) << error;
    object_ = mpris::MprisObject::publish(connection_.get(), mpris::kBusNamePrefix + name, false,
                                          {}, error);
    EXPECT_TRUE(object_) << error;
    // Popped again so that fake players made later on this thread land on the main context, which
    // the tests do serve.
    g_main_context_pop_thread_default(context_);
  }
  ~SilentPlayer() {
    // The object and its connection are released by hand because members are destroyed only after
    // the destructor body, by which time the context's reference would be gone.
    object_.reset();
    connection_.reset();
    g_main_context_unref(context_);
  }

 private:
  GMainContext* context_;
  glib::Object<GDBusConnection> connection_;
  std::unique_ptr<mpris::MprisObject> object_;
};

// Each test gets its own bus and device root. The bridge runs as a separate process, while the
// fake players live in the test process and answer only when its main context is served, so waits
// here must go through helpers that serve it.
class BridgeSurvivalTest : public ::testing::Test {
 protected:
  void SetUp() override { bus_ = std::make_unique<testsupport::PrivateSessionBus>(); }

  // Waits while serving the fake players, which live on this process's main context.
  static void serveFakePlayers() {
    // Handles what is pending and returns. FALSE keeps it from blocking when nothing is left, so
    // the caller can check its condition again.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  bool eventually(const std::function<bool()>& done) {
    return testsupport::eventually(done, std::chrono::seconds(5), serveFakePlayers);
  }
  std::unique_ptr<FakePlayer> player(const std::string& name, const std::string& metadata,
                                     const std::string& status = "Playing") {
    auto fake = std::make_unique<FakePlayer>(name, metadata, status);
    // Waiting for the name means that a bridge started afterwards finds the player already on the
    // bus.
    EXPECT_TRUE(eventually([&] { return fake->ownsName(); }));
    return fake;
  }
  // The track id comes from the title's length, so "One" and "Two" share /t/3. The length is in
  // microseconds: 200000000 is 200 s. extra must begin with a comma, and a title must not contain
  // a single quote, as nothing is escaped.
  static std::string track(const std::string& title, const std::string& extra = "") {
    return "{'mpris:trackid': <objectpath '/t/" + std::to_string(title.size()) +
           "'>, 'xesam:title': <'" + title +
           "'>, 'xesam:artist': <['Ada']>, 'mpris:length': <int64 200000000>" + extra + "}";
  }
  // Looks at the stored snapshot, so it tests what a widget would read and not what the bridge
  // logged.
  static bool shows(const std::string& title) {
    return NowPlayingWidgetStore::load().title() == title;
  }
  // The bridge answers once the player has done it, so the fake players are
  // served while the delivery waits.
  platform::DeliveryOutcome deliver(const std::string& intent, bool isLink = false) {
    platform::DeliveryOutcome outcome{platform::DeliveryOutcome::Status::failed, {}};
    std::atomic<bool> done{false};
    // Delivery blocks until the bridge answers, and the bridge waits for the fake player. Sent
    // from this thread, the two would wait for each other until a timeout.
    std::thread sender([&] {
      outcome = isLink ? platform::IntentDeliveryClient::openURL(intent)
                       : platform::IntentDeliveryClient::deliverIntent(intent);
      done = true;
    });
    testsupport::eventually([&] { return done.load(); }, std::chrono::seconds(15),
                            serveFakePlayers);
    // The join comes before outcome is read, so the sender has finished writing it even if the
    // wait above ran out.
    sender.join();
    return outcome;
  }

  testsupport::TemporaryDeviceRoot root_;
  std::unique_ptr<testsupport::PrivateSessionBus> bus_;
};

TEST_F(BridgeSurvivalTest, BrokenMetadataIsPublishedAsFarAsItMakesSenseWithALineEach) {
  auto fake = player("broken", track("Fine"));
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(eventually([] { return shows("Fine"); })) << bridge.log();
  struct Row {
    const char* name;
    std::string metadata;
    std::string title;
    std::string artist;
    double duration;
    std::string logLine;
  };
  // 1024 * 1024 bytes is the 1048576 that the log line names. The published title is expected to
  // be cut to its first kMaxTextBytes bytes.
  const std::string huge(1024 * 1024, 'T');
  const std::vector<Row> rows{
      {"missing keys", "{'mpris:trackid': <objectpath '/t/9'>}", "", "", 0, ""},
      {"wrong types",
       "{'xesam:title': <7>, 'xesam:artist': <[true]>, 'mpris:length': <'x'>, 'xesam:url': <'u'>}",
       "", "", 0, "xesam:title has type i"},
      {"a 1 MB title", "{'xesam:title': <'" + huge + "'>}", huge.substr(0, kMaxTextBytes), "", 0,
       "xesam:title is 1048576 bytes"},
      {"a length of -1", "{'xesam:title': <'Minus'>, 'mpris:length': <int64 -1>}", "Minus", "", 0,
       "mpris:length is negative"},
      {"an artist that is a string", "{'xesam:title': <'Solo'>, 'xesam:artist': <'Cy'>}", "Solo",
       "Cy", 0, "xesam:artist is a string"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fake->set("{'Metadata': <" + row.metadata + ">}");
    // Title, artist, duration and log line must hold together in one check, so a half-updated
    // state does not pass.
    EXPECT_TRUE(eventually([&] {
      const auto published = NowPlayingWidgetStore::load();
      return published.title() == row.title && published.artist() == row.artist &&
             published.duration() == row.duration && bridge.logged(row.logLine);
    })) << bridge.log().substr(0, 4000);
    // Going back to a known good track keeps rows apart. The first two rows publish the same empty
    // values, so without this the second could match what the first left behind.
    fake->set("{'Metadata': <" + track("Fine") + ">}");
    ASSERT_TRUE(eventually([] { return shows("Fine"); }));
  }
  EXPECT_TRUE(bridge.process().running());
}

TEST_F(BridgeSurvivalTest, APlayerThatLeavesIsClearedAndTheNextOneFollowed) {
  auto first = player("first", track("One"));
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(eventually([] { return shows("One"); })) << bridge.log();
  // Destroying the player takes its object and name off the bus, as a player that quits would.
  first.reset();
  EXPECT_TRUE(eventually([&] {
    return shows("Nothing Playing") && bridge.logged("org.mpris.MediaPlayer2.first left the bus");
  })) << bridge.log();
  // With no player to follow, the intent must get an answer of refused rather than wait for a
  // player to appear.
  EXPECT_EQ(deliver("SkipNextIntent").status, Status::refused);
  auto second = player("second", track("Two"));
  EXPECT_TRUE(eventually([] { return shows("Two"); })) << bridge.log();
  EXPECT_TRUE(bridge.process().running());
}

TEST_F(BridgeSurvivalTest, OfTwoPlayersItFollowsThePlayingOneOrTheOneItIsTold) {
  // The paused player is on the bus first, so following the other one cannot come from simply
  // taking the first found.
  auto paused = player("paused", track("Resting"), "Paused");
  auto playing = player("playing", track("Running"));
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(eventually([] { return shows("Running"); })) << bridge.log();
  EXPECT_EQ(deliver("SkipNextIntent").status, Status::delivered);
  EXPECT_TRUE(eventually([&] { return playing->calls == std::vector<std::string>{"Next"}; }));
  EXPECT_TRUE(paused->calls.empty());

  // The roles swap in two steps, with a moment when both are paused. The test only requires that
  // the bridge ends on the one now playing.
  playing->set("{'PlaybackStatus': <'Paused'>}");
  paused->set("{'PlaybackStatus': <'Playing'>}");
  EXPECT_TRUE(eventually([] { return shows("Resting"); })) << bridge.log();

  // Another device, so both bridges can listen for intents.
  const std::string otherDevice = root_.path() + "/other-device";
  std::filesystem::create_directory(otherDevice);
  // At this point "playing" is paused and "paused" is playing. Left to its own choice, a bridge
  // would pick the latter, so following the former shows that the option decides.
  RunningBridge told(otherDevice, {"--player", "playing"});
  EXPECT_TRUE(eventually([&] { return told.logged("following org.mpris.MediaPlayer2.playing"); }))
      << told.log();
  const std::string thirdDevice = root_.path() + "/third-device";
  std::filesystem::create_directory(thirdDevice);
  // Ignoring the only player that is playing leaves the paused one, which must still be followed.
  RunningBridge ignoring(thirdDevice, {"--ignore-player", "paused"});
  EXPECT_TRUE(eventually([&] {
    return ignoring.logged("following org.mpris.MediaPlayer2.playing");
  })) << ignoring.log();
  EXPECT_FALSE(ignoring.logged("following org.mpris.MediaPlayer2.paused")) << ignoring.log();
}

TEST_F(BridgeSurvivalTest, TwoNamesOfOnePlayerAreOnePlayerWhoseChangesArePublishedOnce) {
  auto fake = player("twice", track("Once"));
  // The second name has the same connection behind it, so both lead to one bus owner.
  fake->alsoOwn("twice.instance77");
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(eventually([&] { return shows("Once") && bridge.logged("another name of"); }))
      << bridge.log();
  // A burst of changes, and a steady track read again: one publish for the burst, none after.
  const auto publishes = [&] {
    // Counts matching pieces of text in the whole log, so only the difference between two counts
    // says anything about a particular change.
    const std::string log = bridge.log();
    std::size_t count = 0;
    for (auto at = log.find("published "); at != std::string::npos;
         at = log.find("published ", at + 1))
      ++count;
    return count;
  };
  // Taken before the burst, so the limit below is one publish more than this, however many the
  // start needed.
  const std::size_t before = publishes();
  fake->set("{'Metadata': <" + track("Burst") + ">}");
  fake->set("{'PlaybackStatus': <'Paused'>}");
  fake->set("{'Volume': <0.5>}");
  ASSERT_TRUE(eventually([] {
    return shows("Burst") && !NowPlayingWidgetStore::load().isPlaying();
  })) << bridge.log();
  // Volume is not part of what these tests see published, so these two changes must not cause
  // another publish.
  fake->set("{'Volume': <0.25>}");
  fake->set("{'Volume': <0.75>}");
  // Here the wait is meant to run out: it watches for a full second for a second publish and
  // passes when none comes.
  EXPECT_FALSE(testsupport::eventually([&] { return publishes() > before + 1; },
                                       std::chrono::seconds(1), serveFakePlayers))
      << bridge.log();
  const std::string log = bridge.log();
  // First and last match at the same place means the line occurs exactly once, so the second name
  // never led to a switch.
  EXPECT_EQ(log.find("following org."), log.rfind("following org.")) << log;
}

TEST_F(BridgeSurvivalTest, ThirtyBusyPlayersDoNotMakeItSwitchOrRepublish) {
  std::vector<std::unique_ptr<FakePlayer>> players;
  for (int index = 0; index < 30; ++index)
    players.push_back(
        player("busy" + std::to_string(index), track("Busy " + std::to_string(index))));
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(eventually([&] { return bridge.logged("published "); })) << bridge.log();
  // Settled: every player found and one followed.
  ASSERT_TRUE(eventually([&] { return bridge.logged("found org.mpris.MediaPlayer2.busy29"); }));
  // The condition is never true, so this simply serves the players for 300 ms and lets late log
  // lines arrive before the counts are taken.
  testsupport::eventually([] { return false; }, std::chrono::milliseconds(300), serveFakePlayers);
  const auto count = [&](const std::string& what) {
    const std::string log = bridge.log();
    std::size_t found = 0;
    for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++found;
    return found;
  };
  // Baselines for the busy phase. What the bridge did while finding thirty players is not held
  // against it.
  const std::size_t switches = count("following org.");
  const std::size_t publishes = count("published ");
  // Each keeps playing and announces a new volume, as fast as this loop goes, for 2 s.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int round = 0;
  while (std::chrono::steady_clock::now() < until) {
    for (auto& busy : players)
      busy->set("{'Volume': <" + std::to_string(0.5 + (++round % 2) * 0.1) + ">}");
    serveFakePlayers();
  }
  // round counts single updates, not passes over the players, so more than 300 means over ten for
  // each of the thirty. It guards against a loop too slow to prove anything.
  EXPECT_GT(round, 300);
  EXPECT_EQ(count("following org."), switches) << bridge.log().substr(0, 4000);
  EXPECT_EQ(count("published "), publishes);
  EXPECT_TRUE(bridge.process().running());
}

TEST_F(BridgeSurvivalTest, TheIntentsReachThePlayerOrAreRefusedWithAReason) {
  const std::string cover = root_.path() + "/cover.jpg";
  // The file must exist before the player announces it, because the bridge reads the cover as part
  // of following the track.
  std::ofstream(cover) << "COVER";
  auto fake =
      player("able",
             track("Able", ", 'xesam:url': <'file:///music/able.flac'>, 'mpris:artUrl': <'file://" +
                               cover + "'>"));
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(eventually([] { return shows("Able"); })) << bridge.log();
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), platform::Data::fromString("COVER"));

  EXPECT_EQ(deliver("TogglePlaybackIntent").status, Status::delivered);
  EXPECT_EQ(deliver("SkipPreviousIntent").status, Status::delivered);
  EXPECT_EQ(deliver("myapp://now-playing", /*isLink=*/true).status, Status::delivered);
  // The order is checked too: the play/pause and previous intents come first, and opening the link
  // arrives at the player as Raise.
  EXPECT_TRUE(eventually([&] {
    return fake->calls == std::vector<std::string>{"PlayPause", "Previous", "Raise"};
  }));

  EXPECT_EQ(deliver("ToggleShuffleIntent").status, Status::delivered);
  // The size is tested before calls[3] is read, since the fourth entry may not have arrived yet.
  EXPECT_TRUE(
      eventually([&] { return fake->calls.size() == 4 && fake->calls[3] == "Shuffle=true"; }));
  EXPECT_EQ(deliver("ToggleStarCurrentTrackIntent").status, Status::delivered);
  // The fake player has no notion of a star, so the result is looked for in the store and not
  // among its calls.
  EXPECT_TRUE(eventually([] { return NowPlayingWidgetStore::load().isStarred(); })) << bridge.log();

  // The ability and the new title go out in one update, so once "Last" shows, the bridge has also
  // been told that next is unavailable.
  fake->set("{'CanGoNext': <false>, 'Metadata': <" + track("Last") + ">}");
  ASSERT_TRUE(eventually([] { return shows("Last"); }));
  const auto refused = deliver("SkipNextIntent");
  EXPECT_EQ(refused.status, Status::refused);
  EXPECT_NE(refused.detail.find("CanGoNext is false"), std::string::npos) << refused.detail;
  EXPECT_TRUE(eventually([&] { return bridge.logged("CanGoNext is false"); }));

  // A player that answers and changes nothing, or that answers with an error.
  fake->ignores = true;
  struct Row {
    const char* intent;
    std::string reason;
  };
  // The expected reasons follow from the steps above: Shuffle was turned on once, and a single
  // PlayPause took the player from Playing to Paused. With ignores set, both stay that way.
  for (const Row& row : {Row{"ToggleShuffleIntent", "the player kept Shuffle on"},
                         Row{"TogglePlaybackIntent", "the player stayed \"Paused\""}}) {
    SCOPED_TRACE(row.intent);
    EXPECT_EQ(deliver(row.intent), (platform::DeliveryOutcome{Status::refused, row.reason}));
  }
  // The refusal is checked before ignores, so this error wins although both are set. The line
  // break and the U+202E direction mark must come back as visible escapes in the reason.
  fake->refusal = "no\nway \u202e";
  EXPECT_EQ(deliver("SkipPreviousIntent"),
            (platform::DeliveryOutcome{Status::refused,
                                       "the player refused Previous: \"no\\nway \\u202e\""}));
  EXPECT_TRUE(bridge.logged("SkipPreviousIntent: org.mpris.MediaPlayer2.able did not do it"));
}

TEST_F(BridgeSurvivalTest, APlayerThatNeverAnswersHoldsUpNothing) {
  // On the bus before the bridge starts, so the bridge meets it while finding its first player.
  SilentPlayer silent("silent");
  auto fake = player("talking", track("Talking"), "Paused");
  RunningBridge bridge(root_.path());
  // Requires that the silent player was found as well. Otherwise the test could pass before the
  // bridge had asked it anything.
  ASSERT_TRUE(eventually([&] {
    return shows("Talking") && bridge.logged("found org.mpris.MediaPlayer2.silent");
  })) << bridge.log();
  EXPECT_EQ(deliver("TogglePlaybackIntent").status, Status::delivered);
  EXPECT_TRUE(eventually([&] { return fake->calls == std::vector<std::string>{"PlayPause"}; }));
  EXPECT_FALSE(bridge.logged("following org.mpris.MediaPlayer2.silent")) << bridge.log();
  // It stops at once, with its questions to the silent player still out.
  EXPECT_EQ(RunningBridge::exitCode(bridge.process().terminate()), 0) << bridge.log();
}

TEST_F(BridgeSurvivalTest, CoversAreReadAsFilesOrDataAndNeverFetched) {
  // Non-blocking, so the accept further down returns an error at once when nobody has connected,
  // instead of hanging the test.
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(server, 4), 0);
  // The port was left at zero for the bind, which lets the kernel pick a free one. This reads back
  // the number for the URL.
  ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const platform::FileDescriptor owned(server);
  const std::string web =
      "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/cover.jpg";
  const std::string secret = root_.path() + "/secret.txt";
  std::ofstream(secret) << "SECRET";
  // The link has an ordinary cover name, so only a check of the file itself can tell that it leads
  // elsewhere.
  std::filesystem::create_symlink(secret, root_.path() + "/cover.jpg");

  auto fake = player("covers", track("Web", ", 'mpris:artUrl': <'" + web + "'>"));
  RunningBridge bridge(root_.path());
  // The log line shows that the bridge has dealt with the cover. Looking at the socket earlier
  // could miss a connection still to come.
  ASSERT_TRUE(eventually([&] { return shows("Web") && bridge.logged("never fetched"); }))
      << bridge.log();
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), std::nullopt);
  EXPECT_LT(::accept(server, nullptr, nullptr), 0) << "the bridge connected to the cover's server";

  fake->set("{'Metadata': <" +
            track("Linked", ", 'mpris:artUrl': <'file://" + root_.path() + "/cover.jpg'>") + ">}");
  ASSERT_TRUE(eventually([&] { return shows("Linked") && bridge.logged("symbolic link"); }))
      << bridge.log();
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), std::nullopt);

  // After two refusals a usable cover must still get through, and its bytes are the decoded text
  // "JPEG".
  fake->set("{'Metadata': <" +
            track("Inline", ", 'mpris:artUrl': <'data:image/jpeg;base64,SlBFRw=='>") + ">}");
  ASSERT_TRUE(eventually([&] { return shows("Inline"); })) << bridge.log();
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), platform::Data::fromString("JPEG"));
}

// What a process has passed to write() so far, from /proc/PID/io.
std::size_t bytesWrittenBy(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  std::size_t value = 0;
  // The file holds pairs of a name with a colon and a number, so reading two items at a time walks
  // it entry by entry. A file that cannot be opened ends the loop at once and gives zero.
  while (io >> name >> value) {
    if (name == "wchar:") return value;
  }
  return 0;
}

TEST_F(BridgeSurvivalTest, APlayerSwitchingBetweenTwoHugeCoversGetsFewWritesAndTheLastLands) {
  // The largest cover the store allows, so each write is as costly as it can be and still must be
  // accepted.
  constexpr std::size_t kCoverBytes = NowPlayingWidgetStore::kMaximumArtworkBytes;
  const std::string first = root_.path() + "/first.jpg";
  const std::string second = root_.path() + "/second.jpg";
  std::ofstream(first, std::ios::binary) << std::string(kCoverBytes, 'A');
  std::ofstream(second, std::ios::binary) << std::string(kCoverBytes, 'B');
  // The title stays the same in both, so only the cover tells one announcement from the next.
  const auto withCover = [&](const std::string& cover) {
    return "{'Metadata': <" + track("Flicker", ", 'mpris:artUrl': <'file://" + cover + "'>") + ">}";
  };
  auto fake = player("flicker", track("Flicker"));
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(eventually([] { return shows("Flicker"); })) << bridge.log();
  // Measured after the first publish, so the writes of starting up do not count towards the limit.
  const std::size_t before = bytesWrittenBy(bridge.process().pid());
  // As fast as it can for 3 s: without a bound, hundreds of 64 MiB writes.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int switches = 0;
  while (std::chrono::steady_clock::now() < until) {
    // Odd switches announce the second cover and even ones the first. The check at the end uses
    // the same parity to know which came last.
    fake->set(withCover(++switches % 2 == 0 ? first : second));
    serveFakePlayers();
  }
  const std::size_t written = bytesWrittenBy(bridge.process().pid()) - before;
  // Room for two full covers plus 1 MiB for log lines and records. With covers of 64 MiB that is
  // 129 MiB, however many switches were made.
  EXPECT_LE(written, 2 * kCoverBytes + 1024 * 1024) << switches << " switches";
  // A low write count means little if the player hardly switched, so the load itself is checked as
  // well.
  EXPECT_GT(switches, 100);
  // The cover it ended on is stored once its turn comes.
  const char last = switches % 2 == 0 ? 'A' : 'B';
  EXPECT_TRUE(testsupport::eventually(
      [&] {
        const auto stored = NowPlayingWidgetStore::loadArtworkData();
        // Each file repeats a single letter, so the full size and the first byte are enough to
        // tell them apart. The size is compared first, which keeps front() off an empty cover.
        return stored && stored->size() == kCoverBytes && stored->bytes().front() == last;
      },
      std::chrono::seconds(8), serveFakePlayers))
      << bridge.log().substr(0, 4000);
}

TEST_F(BridgeSurvivalTest, WhenTheBusGoesAwayItClearsTheStateAndEndsWithAMessage) {
  auto fake = player("doomed", track("Doomed"));
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(eventually([] { return shows("Doomed"); })) << bridge.log();
  bus_->stop();
  // The bridge must end by itself within five seconds, with status 1 and not by a signal from the
  // test.
  EXPECT_EQ(RunningBridge::exitCode(bridge.process().waitForExit(std::chrono::seconds(5))), 1)
      << bridge.log();
  EXPECT_TRUE(bridge.logged("the session bus went away")) << bridge.log();
  // Checked without waiting: the process has ended, so whatever it was going to store is stored by
  // now.
  EXPECT_TRUE(shows("Nothing Playing"));
}

// Stands outside the fixture because that would start a private bus, and this test needs none to
// be reachable.
TEST(BridgeWithoutABus, EndsWithAClearMessage) {
  testsupport::TemporaryDeviceRoot root;
  // XDG_RUNTIME_DIR is pointed at the temporary root as well, since GLib can otherwise find a
  // session bus through a socket in the real runtime directory.
  for (const char* address : {"", "unix:path=/nonexistent/melodrift-bus"}) {
    SCOPED_TRACE(address);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
    RunningBridge bridge(root.path());
    EXPECT_EQ(RunningBridge::exitCode(bridge.process().waitForExit(std::chrono::seconds(5))), 1);
    EXPECT_TRUE(bridge.logged(*address == '\0' ? "no session bus" : "cannot reach the session bus"))
        << bridge.log();
    // Removed so that the next row finds only its own messages. The log of the first run could
    // otherwise satisfy or confuse the check of the second.
    std::filesystem::remove(root.path() + "/bridge.log");
  }
}

}  // namespace
}  // namespace melodrift
