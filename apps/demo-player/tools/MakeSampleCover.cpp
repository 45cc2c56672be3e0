// Draws the demo's cover art: a diagonal gradient behind a record with
// grooves and a label, written as a 600x600 JPEG; each variant has colours
// of its own, so every track of the sample playlist has its own cover. The output depends on
// nothing but this code, so the committed file can be regenerated at will.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

// jpeglib.h expects size_t and FILE to be declared already.
#include <jpeglib.h>

namespace {

constexpr int kSide = 600;
constexpr int kQuality = 88;

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Palette {
  Rgb from, to, label;
};

// Variant 0 is the original cover; the others only change its colours.
constexpr Palette kPalettes[] = {
    {{58, 28, 110}, {240, 112, 92}, {250, 214, 120}},
    {{16, 60, 90}, {90, 200, 180}, {240, 240, 230}},
    {{90, 20, 40}, {250, 170, 60}, {120, 200, 250}},
    {{20, 40, 30}, {150, 210, 90}, {250, 120, 150}},
};

Rgb pixel(int x, int y, const Palette& palette) {
  Rgb colour = mix(palette.from, palette.to, (x + y) / (2.0 * (kSide - 1)));

  const double dx = x + 0.5 - kSide / 2.0;
  const double dy = y + 0.5 - kSide / 2.0;
  const double radius = std::sqrt(dx * dx + dy * dy);
  const double disc = 220;
  if (radius < disc) {
    // Grooves: a faint ripple in the black vinyl.
    const double groove = 0.5 + 0.5 * std::sin(radius * 1.1);
    Rgb vinyl{18 + 10 * groove, 18 + 10 * groove, 22 + 12 * groove};
    if (radius < 78) vinyl = mix(palette.label, mix(palette.label, palette.to, 0.5), radius / 78);
    if (radius < 7) vinyl = Rgb{30, 16, 60};
    // One pixel of smoothing at the disc's rim.
    colour = mix(vinyl, colour, std::clamp(radius - (disc - 1), 0.0, 1.0));
  }
  return colour;
}

}  // namespace

int main(int argc, char** argv) {
  const int variants = static_cast<int>(std::size(kPalettes));
  const int variant = argc == 3 ? std::atoi(argv[2]) : 0;
  if (argc < 2 || argc > 3 || variant < 0 || variant >= variants) {
    std::fprintf(stderr, "usage: make-sample-cover OUTPUT.jpg [VARIANT 0-%d]\n", variants - 1);
    return 2;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }

  jpeg_compress_struct compressor{};
  jpeg_error_mgr errors{};
  compressor.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compressor);
  jpeg_stdio_dest(&compressor, out);
  compressor.image_width = kSide;
  compressor.image_height = kSide;
  compressor.input_components = 3;
  compressor.in_color_space = JCS_RGB;
  jpeg_set_defaults(&compressor);
  jpeg_set_quality(&compressor, kQuality, TRUE);
  jpeg_start_compress(&compressor, TRUE);

  std::vector<JSAMPLE> row(kSide * 3);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const Rgb colour = pixel(x, y, kPalettes[variant]);
      row[x * 3 + 0] = static_cast<JSAMPLE>(std::lround(std::clamp(colour.r, 0.0, 255.0)));
      row[x * 3 + 1] = static_cast<JSAMPLE>(std::lround(std::clamp(colour.g, 0.0, 255.0)));
      row[x * 3 + 2] = static_cast<JSAMPLE>(std::lround(std::clamp(colour.b, 0.0, 255.0)));
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&compressor, rows, 1);
  }
  jpeg_finish_compress(&compressor);
  jpeg_destroy_compress(&compressor);
  return std::fclose(out) == 0 ? 0 : 1;
}
