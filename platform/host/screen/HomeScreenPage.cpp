#include "platform/host/screen/HomeScreenPage.h"

#include <stdexcept>
#include <string>

namespace platform {
namespace page {
// The page's files as the build embedded them.
extern const std::string_view homeScreenHtmlFile;
extern const std::string_view homeScreenCssFile;
extern const std::string_view homeScreenJsFile;
}  // namespace page

namespace {

// The page links its style sheet and script by these, so that it also opens from its folder.
constexpr std::string_view kStyleLink = R"(<link rel="stylesheet" href="home-screen.css">)";
constexpr std::string_view kScriptLink = R"(<script src="home-screen.js"></script>)";

void replaceOnce(std::string& text, std::string_view marker, const std::string& replacement) {
  const auto at = text.find(marker);
  if (at == std::string::npos)
    throw std::logic_error("the home screen page lacks " + std::string(marker));
  text.replace(at, marker.size(), replacement);
}

std::string composePage() {
  std::string page(page::homeScreenHtmlFile);
  replaceOnce(page, kStyleLink, "<style>\n" + std::string(page::homeScreenCssFile) + "</style>");
  replaceOnce(page, kScriptLink, "<script>\n" + std::string(page::homeScreenJsFile) + "</script>");
  return page;
}

}  // namespace

std::string_view homeScreenHtml() {
  // One document: its style and script come with it, so it needs no request of its own for them.
  static const std::string kPage = composePage();
  return kPage;
}

}  // namespace platform
