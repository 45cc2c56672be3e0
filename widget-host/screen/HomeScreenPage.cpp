#include "widget-host/screen/HomeScreenPage.h"

#include <stdexcept>
#include <string>

namespace platform {
namespace page {
// The page's files as the build embedded them.
extern const std::string_view homeScreenHtmlFile;
extern const std::string_view homeScreenCssFile;
extern const std::string_view homeScreenJsFile;
extern const std::string_view workbenchJsFile;
}  // namespace page

namespace {

// The page links its style sheet and script by these, so that it also opens from its folder.
constexpr std::string_view kStyleLink = R"(<link rel="stylesheet" href="home-screen.css">)";
constexpr std::string_view kScriptLink = R"(<script src="home-screen.js"></script>)";
constexpr std::string_view kWorkbenchScriptLink = R"(<script src="workbench.js"></script>)";

void replaceOnce(std::string& text, std::string_view marker, const std::string& replacement) {
  const auto at = text.find(marker);
  if (at == std::string::npos)
    throw std::logic_error("the home screen page lacks " + std::string(marker));
  text.replace(at, marker.size(), replacement);
}

}  // namespace

std::string homeScreenHtml(const std::string& nonce) {
  // One document: its style and script come with it, so it needs no request of its own for them
  // (which could not carry the secret's header).
  std::string page(page::homeScreenHtmlFile);
  const std::string attribute = " nonce=\"" + nonce + "\"";
  replaceOnce(page, kStyleLink,
              "<style" + attribute + ">\n" + std::string(page::homeScreenCssFile) + "</style>");
  replaceOnce(page, kScriptLink,
              "<script" + attribute + ">\n" + std::string(page::homeScreenJsFile) + "</script>");
  replaceOnce(page, kWorkbenchScriptLink,
              "<script" + attribute + ">\n" + std::string(page::workbenchJsFile) + "</script>");
  return page;
}

std::string homeScreenContentSecurityPolicy(const std::string& nonce) {
  // Only the page's own style and script run; pictures come as blobs the script fetched with the
  // secret; nothing else is loaded, framed or sent anywhere but back to this server.
  const std::string source = "'nonce-" + nonce + "'";
  return "default-src 'none'; script-src " + source + "; style-src " + source +
         "; img-src blob: data:; connect-src 'self'; base-uri 'none'; form-action 'none'; "
         "frame-ancestors 'none'";
}

}  // namespace platform
