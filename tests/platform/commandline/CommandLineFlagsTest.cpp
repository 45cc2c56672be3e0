/*
 * Feeds word lists to readCommandLine with one shared table of flags and compares the outcome. A
 * successful reading yields the values by flag name and the words left over, in their order; a
 * failed one yields nothing and fills in a message.
 */
#include "platform/commandline/CommandLineFlags.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace platform {
namespace {

// Entries that give only a name take a value; --help is the one switch.
const std::vector<CommandLineFlag> kFlags{
    {"--root"}, {"--up-next"}, {"-o"}, {.name = "--help", .takesValue = false, .shortName = 'h'}};

TEST(CommandLineFlagsTest, ReadsEveryFormAndLeavesWhatItDoesNotKnow) {
  // Values are filed under the name as declared: "-o x.png --o y.png" leaves one entry, "-o", with
  // the later y.png. A switch is filed with an empty value.
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::map<std::string, std::string> values;
    std::vector<std::string> rest;
  } rows[] = {
      {"separate and inline values",
       {"--root", "/a", "--up-next=T|A"},
       {{"--root", "/a"}, {"--up-next", "T|A"}},
       {}},
      {"a short flag, and its long form", {"-o", "x.png", "--o", "y.png"}, {{"-o", "y.png"}}, {}},
      {"the last value wins", {"--root", "/a", "--root", "/b"}, {{"--root", "/b"}}, {}},
      {"switches", {"-h"}, {{"--help", ""}}, {}},
      {"a value that looks like a flag", {"--root", "--help"}, {{"--root", "--help"}}, {}},
      {"an empty inline value", {"--root="}, {{"--root", ""}}, {}},
      // Whatever the locale: the tests run in the C one.
      {"values as given, in any encoding",
       {"--root", "Lanterns \u00e9 \xff", "--up-next=\xfe"},
       {{"--root", "Lanterns \u00e9 \xff"}, {"--up-next", "\xfe"}},
       {}},
      {"unknown flags and operands stay as given",
       {"--bogus=1", "x", "--root", "/a"},
       {{"--root", "/a"}},
       {"--bogus=1", "x"}},
      {"the end of the flags",
       {"--root", "/a", "--", "--root", "/b"},
       {{"--root", "/a"}},
       {"--", "--root", "/b"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string problem;
    const auto read = readCommandLine(kFlags, row.words, problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->values, row.values);
    EXPECT_EQ(read->rest, row.rest);
  }
}

TEST(CommandLineFlagsTest, SaysWhichFlagLacksItsValue) {
  // In the second row -h takes no value, so -o is the flag left without one. The third shows that
  // "--" is not taken as a value, although "--help" after --root is.
  for (const auto& [words, problem] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--root"}, "--root needs a value"},
           {{"-h", "-o"}, "-o needs a value"},
           {{"--up-next", "--"}, "--up-next needs a value"}}) {
    std::string said;
    EXPECT_FALSE(readCommandLine(kFlags, words, said));
    EXPECT_EQ(said, problem);
  }
}

}  // namespace
}  // namespace platform
