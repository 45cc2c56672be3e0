/*
 * Checks a key-value store whose suites are SQLite files in the Preferences directory of a device
 * root. Each test makes a TemporaryDeviceRoot first, because the suites opened after it land under
 * that root's path. Values written through one handle are read back through another, so the tests
 * see what reached the file rather than what a handle remembers. The last test opens a suite's
 * file with plain SQLite and holds its lock while a suite tries to write.
 */
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/TestSupport.h"

namespace platform {
namespace {

mode_t permissions(const std::string& path) {
  // Zeroed so that a failed stat, which is reported without stopping the test, yields 0 and
  // matches neither expected mode.
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // Drops the file type bits: a directory's 040700 becomes 0700.
  return info.st_mode & 07777;
}

TEST(UserDefaultsTest, KeepsByteStringsApartFromTextAndSharesThemAcrossConnections) {
  testsupport::TemporaryDeviceRoot root;
  auto writer = UserDefaults::initWithSuiteName("group.com.example.app");
  auto reader = UserDefaults::initWithSuiteName("group.com.example.app");
  ASSERT_TRUE(writer && reader);

  EXPECT_EQ(reader->dataForKey("bytes"), std::nullopt);
  // The length of 3 keeps the zero byte; built from the literal alone, the string would end after
  // "a".
  ASSERT_TRUE(writer->setObject(Data::fromString(std::string("a\0b", 3)), "bytes"));
  // An empty value counts as stored: it must read back as empty Data, not as nullopt.
  ASSERT_TRUE(writer->setObject(Data(), "empty"));
  ASSERT_TRUE(writer->setObject(std::string("{\"looks\":\"like data\"}"), "text"));
  EXPECT_EQ(reader->dataForKey("bytes"), Data::fromString(std::string("a\0b", 3)));
  EXPECT_EQ(reader->dataForKey("empty"), Data());
  EXPECT_EQ(reader->dataForKey("text"), std::nullopt);

  ASSERT_TRUE(writer->setObject(Data::fromString("12"), "bytes"));
  EXPECT_EQ(reader->dataForKey("bytes"), Data::fromString("12"));
  ASSERT_TRUE(writer->removeObjectForKey("bytes"));
  EXPECT_EQ(reader->dataForKey("bytes"), std::nullopt);
  EXPECT_TRUE(writer->removeObjectForKey("never stored"));
}

TEST(UserDefaultsTest, SuitesAreSeparateAndPrivate) {
  testsupport::TemporaryDeviceRoot root;
  auto first = UserDefaults::initWithSuiteName("com.example.one");
  auto second = UserDefaults::initWithSuiteName("com.example.two");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->setObject(Data::fromString("1"), "key"));
  EXPECT_EQ(second->dataForKey("key"), std::nullopt);
  EXPECT_EQ(permissions(root.path() + "/Preferences"), 0700u);
  EXPECT_EQ(permissions(root.path() + "/Preferences/com.example.one.sqlite"), 0600u);
}

TEST(UserDefaultsTest, ASuiteNameCannotLeaveItsDirectory) {
  testsupport::TemporaryDeviceRoot root;
  for (const char* name :
       {"../x", "..", ".hidden", "a/b", "/etc/passwd", "", "a b", "x\n", "com.example.\xC3\xA9"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(UserDefaults::initWithSuiteName(name).has_value());
  }
  // Joined to the Preferences directory, "../x" would have put its file here, one level up.
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/x.sqlite"));
  EXPECT_TRUE(UserDefaults::initWithSuiteName("a..b_c-1").has_value());
}

TEST(UserDefaultsTest, ASuiteThatCannotBeCreatedYieldsNothing) {
  testsupport::TemporaryDeviceRoot root;
  // A file where the Preferences directory belongs.
  { std::ofstream(root.path() + "/Preferences") << "not a directory"; }
  EXPECT_FALSE(UserDefaults::initWithSuiteName("com.example.app").has_value());
}

TEST(UserDefaultsTest, EverySuiteIsNamed) {
  testsupport::TemporaryDeviceRoot root;
  auto writer = UserDefaults::initWithSuiteName("group.com.example.app");
  auto other = UserDefaults::initWithSuiteName("com.example.other");
  ASSERT_TRUE(writer && other);
  // The names come back sorted, not in the order the suites were opened.
  EXPECT_EQ(UserDefaults::suiteNames(),
            (std::vector<std::string>{"com.example.other", "group.com.example.app"}));
}

TEST(UserDefaultsTest, AWriteWaitsOutAnotherConnectionHoldingTheSuite) {
  testsupport::TemporaryDeviceRoot root;
  // Creates the file and its entries table, which the plain connection below inserts into.
  ASSERT_TRUE(UserDefaults::initWithSuiteName("group.com.example.app")->setObject(Data(), "seed"));
  const std::string path = root.path() + "/Preferences/group.com.example.app.sqlite";
  struct Case {
    const char* name;
    const char* hold;
  };
  const Case cases[] = {
      {"a write transaction", "BEGIN EXCLUSIVE"},
      // With the suite locked for this connection alone, others cannot even read it.
      {"exclusive locking", "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, row.hold, nullptr, nullptr, nullptr), SQLITE_OK);
    // Both rows insert the same key, hence OR REPLACE.
    ASSERT_EQ(sqlite3_exec(holder, "INSERT OR REPLACE INTO entries VALUES ('held', x'00')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // The lock is released from a second thread because this one is waiting inside the suite's
    // calls meanwhile. From here on only that thread touches the handle.
    std::thread release([holder] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(holder);
    });
    auto suite = UserDefaults::initWithSuiteName("group.com.example.app");
    // Kept in a bool and checked after the join: an ASSERT returning early here would destroy a
    // joinable thread, which terminates the process.
    const bool written = suite && suite->setObject(Data::fromString(row.name), "key");
    release.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(UserDefaults::initWithSuiteName("group.com.example.app")->dataForKey("key"),
              Data::fromString(row.name));
  }
}

}  // namespace
}  // namespace platform
