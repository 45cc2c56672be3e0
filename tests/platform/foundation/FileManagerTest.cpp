/*
 * Exercises how FileManager maps an application group to a directory and how it removes files, all
 * under a temporary device root. Membership is set first, by an override, a default group or
 * MELODRIFT_APP_GROUPS; then a container is requested and the answer or the disk is checked.
 */
#include "platform/foundation/FileManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/TestSupport.h"

namespace platform {
namespace {

class FileManagerTest : public ::testing::Test {
 protected:
  // The override and the environment variable do not belong to the temporary root. Left in place,
  // they would decide membership in the next test.
  void TearDown() override {
    manager.overrideApplicationGroups(std::nullopt);
    ::unsetenv("MELODRIFT_APP_GROUPS");
  }
  testsupport::TemporaryDeviceRoot root;
  FileManager& manager = FileManager::defaultManager();
};

TEST_F(FileManagerTest, AMemberGetsAPrivateContainerMadeOnFirstUse) {
  manager.overrideApplicationGroups(std::vector<std::string>{"group.com.example.app"});
  const auto url =
      manager.containerURLForSecurityApplicationGroupIdentifier("group.com.example.app");
  ASSERT_TRUE(url);
  const std::string directory = root.path() + "/AppGroups/group.com.example.app";
  EXPECT_EQ(*url, URL::fileURL(directory + "/"));
  struct stat info {};
  ASSERT_EQ(::stat(directory.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask keeps the setuid, setgid and sticky bits besides the permissions, so the directory
  // must be open to its owner alone with none of them set.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_FALSE(manager.containerURLForSecurityApplicationGroupIdentifier("group.other"));
}

TEST_F(FileManagerTest, MembershipComesFromTheSettingOrElseTheDefaults) {
  manager.addDefaultApplicationGroup("group.com.example.default");
  EXPECT_TRUE(
      manager.containerURLForSecurityApplicationGroupIdentifier("group.com.example.default"));

  ::setenv("MELODRIFT_APP_GROUPS", "group.a,,group.b", 1);
  // The empty entry between the commas does not stop group.b from being read, and the list
  // replaces the defaults instead of adding to them.
  EXPECT_TRUE(manager.containerURLForSecurityApplicationGroupIdentifier("group.a"));
  EXPECT_TRUE(manager.containerURLForSecurityApplicationGroupIdentifier("group.b"));
  EXPECT_FALSE(
      manager.containerURLForSecurityApplicationGroupIdentifier("group.com.example.default"));

  ::setenv("MELODRIFT_APP_GROUPS", "", 1);
  // group.a was granted just above, so the variable must be read again on each request.
  EXPECT_FALSE(manager.containerURLForSecurityApplicationGroupIdentifier("group.a"));

  ::unsetenv("MELODRIFT_APP_GROUPS");
  // An empty list is still an override and grants nothing, whereas nullopt lifts the override and
  // would let the default group back in.
  manager.overrideApplicationGroups(std::vector<std::string>{});
  EXPECT_FALSE(
      manager.containerURLForSecurityApplicationGroupIdentifier("group.com.example.default"));
}

TEST_F(FileManagerTest, AGroupNameCannotLeaveTheContainersDirectory) {
  // The names are made members first, so that a refusal comes from their form and not from missing
  // membership.
  manager.overrideApplicationGroups(std::vector<std::string>{"..", "../escape", "a/b", ".hidden"});
  for (const char* group : {"..", "../escape", "a/b", ".hidden"}) {
    SCOPED_TRACE(group);
    EXPECT_FALSE(manager.containerURLForSecurityApplicationGroupIdentifier(group));
  }
  // This is where AppGroups/../escape would lead.
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/escape"));
}

TEST_F(FileManagerTest, RemovingAMissingFileIsAFailure) {
  // The braces below close the stream, so the file is complete before it is removed.
  const std::string path = root.path() + "/file";
  { std::ofstream(path) << "x"; }
  std::error_code error;
  EXPECT_TRUE(manager.removeItemAtURL(URL::fileURL(path), error));
  EXPECT_FALSE(error);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(manager.removeItemAtURL(URL::fileURL(path), error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace platform
