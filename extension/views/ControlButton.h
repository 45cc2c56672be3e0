#pragma once

#include <string>
#include <utility>

#include "platform/toolkit/View.h"

namespace melodrift {

// A button running `intent`, labelled with the named symbol at `font`; the row sets its styles.
template <typename Intent>
platform::View controlButton(const Intent& intent, std::string symbol, const platform::Font& font) {
  return platform::Button(intent, platform::Image::system(std::move(symbol)).font(font));
}

}  // namespace melodrift
