/*
 * Feeds readArtwork a table of URLs with a bound of 100 bytes and compares the bytes and the
 * stated problem with what each row expects. The files, links and FIFO behind the file URLs are
 * made first in a temporary directory. A refused cover has no bytes and a reason, while a missing
 * URL gives neither bytes nor a reason.
 */
#include "apps/mpris-bridge/ArtworkReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

TEST(ArtworkReader, TakesRegularFilesAndDataURLsAndNothingElse) {
  testsupport::TemporaryDeviceRoot scratch;
  const std::string dir = scratch.path();
  std::ofstream(dir + "/cover.jpg") << "JPEGBYTES";
  std::ofstream(dir + "/with space.jpg") << "SPACED";
  // One byte over the bound of 100 passed below, so it is the smallest file that must be refused.
  std::ofstream(dir + "/big.jpg") << std::string(101, 'x');
  std::filesystem::create_directory(dir + "/real");
  std::ofstream(dir + "/real/inner.jpg") << "INNER";
  std::filesystem::create_symlink(dir + "/cover.jpg", dir + "/link.jpg");
  std::filesystem::create_directory_symlink(dir + "/real", dir + "/linked-dir");
  // Nothing ever opens this FIFO for writing. A plain blocking open for reading would wait
  // forever, so the test would hang instead of failing.
  ASSERT_EQ(::mkfifo((dir + "/fifo.jpg").c_str(), 0600), 0);
  const std::string file = "file://" + dir;

  struct Row {
    const char* name;
    std::string url;
    std::optional<std::string> bytes;  // nothing: no cover
    std::string problem;               // part of the reason when refused
  };
  // The 200 base64 letters in the row over the bound decode to 150 bytes, so that URL is too long
  // both as text and as data.
  const std::vector<Row> rows{
      {"no URL", "", std::nullopt, ""},
      {"a regular file", file + "/cover.jpg", "JPEGBYTES", ""},
      {"a localhost file URL", "file://localhost" + dir + "/cover.jpg", "JPEGBYTES", ""},
      {"an escaped file name", file + "/with%20space.jpg", "SPACED", ""},
      {"a symbolic link to a file", file + "/link.jpg", std::nullopt, "symbolic link"},
      {"a path through a linked directory", file + "/linked-dir/inner.jpg", std::nullopt,
       "symbolic link"},
      {"a FIFO, which must not block", file + "/fifo.jpg", std::nullopt, "not a regular file"},
      {"a directory", file + "/real", std::nullopt, "not a regular file"},
      {"a device", "file:///dev/zero", std::nullopt, "not a regular file"},
      {"a file over the bound", file + "/big.jpg", std::nullopt, "more than the 100"},
      {"a missing file", file + "/missing.jpg", std::nullopt, "cannot open"},
      {"a file on another host", "file://elsewhere" + dir + "/cover.jpg", std::nullopt,
       "another host"},
      {"a relative file URL", "file:cover.jpg", std::nullopt, "not a usable file URL"},
      {"base64 data", "data:image/jpeg;base64,SlBFRw==", "JPEG", ""},
      {"percent-escaped data", "data:,a%20b", "a b", ""},
      {"broken base64", "data:image/png;base64,@@@", std::nullopt, "does not decode"},
      {"data over the bound", "data:;base64," + std::string(200, 'A'), std::nullopt,
       "more than the 100"},
      {"http, never fetched", "http://127.0.0.1:9/cover.jpg", std::nullopt, "never fetched"},
      {"https, never fetched", "HTTPS://example.invalid/cover.jpg", std::nullopt, "never fetched"},
      {"another scheme", "smb://server/cover.jpg", std::nullopt, "not a file or data URL"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ArtworkReading reading = readArtwork(row.url, /*maxBytes=*/100);
    // Turned into an optional string, so that no cover and an empty cover stay different results.
    EXPECT_EQ(reading.bytes ? std::optional<std::string>(reading.bytes->toString()) : std::nullopt,
              row.bytes);
    if (row.problem.empty()) {
      EXPECT_EQ(reading.problem, "");
    } else {
      // Only a part of the reason is compared, which leaves the rest of the wording free to
      // change.
      EXPECT_NE(reading.problem.find(row.problem), std::string::npos) << reading.problem;
    }
  }
}

}  // namespace
}  // namespace melodrift
