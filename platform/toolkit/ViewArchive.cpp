#include "platform/toolkit/ViewArchive.h"

namespace platform {

Properties encodeViewArchive(const View& view) {
  Properties json{{"kind", view.kind()}};
  if (!view.properties().empty()) json["props"] = view.properties();
  if (!view.modifiers().empty()) {
    Properties modifiers = Properties::array();
    for (const auto& modifier : view.modifiers()) {
      Properties entry{{"name", modifier.name}};
      if (!modifier.properties.empty()) entry["props"] = modifier.properties;
      if (!modifier.content.empty()) {
        Properties content = Properties::array();
        for (const auto& child : modifier.content) content.push_back(encodeViewArchive(child));
        entry["content"] = std::move(content);
      }
      modifiers.push_back(std::move(entry));
    }
    json["modifiers"] = std::move(modifiers);
  }
  if (!view.children().empty()) {
    Properties children = Properties::array();
    for (const auto& child : view.children()) children.push_back(encodeViewArchive(child));
    json["children"] = std::move(children);
  }
  return json;
}

}  // namespace platform
