#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace melodrift {

// Audio files with tags in several scripts, made with Debian's ffmpeg as a
// user's library holds them, some with their cover embedded.
struct TaggedAudio {
  std::string title;
  std::string artist;
  std::string album;
  int number = 1;
  std::string extension = "mp3";  // mp3 (ID3v2), flac, m4a (MP4) or ogg (Vorbis)
  bool embedsCover = false;
  double seconds = 120;

  // A small JPEG cover at `path`, of one colour.
  static std::string makeCover(const std::string& path, const std::string& colour = "blue") {
    const auto made = testsupport::runCommand({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f",
                                               "lavfi", "-i", "color=c=" + colour + ":s=32x32",
                                               "-frames:v", "1", "-y", path});
    EXPECT_EQ(made.status, 0) << made.output;
    return path;
  }

  // Writes the file into `directory` (with `cover` embedded when asked); its path.
  std::string makeIn(const std::string& directory, const std::string& cover = "") const {
    const std::string path = directory + "/" + std::to_string(number) + "-track." + extension;
    std::vector<std::string> argv{"ffmpeg",
                                  "-hide_banner",
                                  "-loglevel",
                                  "error",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=frequency=" + std::to_string(220 + 110 * number) +
                                      ":duration=" + std::to_string(seconds)};
    if (embedsCover)
      argv.insert(argv.end(),
                  {"-i", cover, "-map", "0:a", "-map", "1:v", "-c:v", "copy", "-disposition:v",
                   "attached_pic", "-metadata:s:v", "comment=Cover (front)"});
    argv.insert(argv.end(),
                {"-metadata", "title=" + title, "-metadata", "artist=" + artist, "-metadata",
                 "album=" + album, "-metadata", "track=" + std::to_string(number), "-y", path});
    const auto made = testsupport::runCommand(argv, std::chrono::seconds(30));
    EXPECT_EQ(made.status, 0) << made.output;
    return path;
  }
};

}  // namespace melodrift
