#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Compares a text with its golden file, failing the test with a unified diff
// when they differ (the actual text is kept for a look); rewrites the golden
// instead while goldens are being updated.
void expectMatchesTextGolden(const std::filesystem::path& golden, const std::string& actual);

}  // namespace testsupport
