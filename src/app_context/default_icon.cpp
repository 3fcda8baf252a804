/*
 * Draws the fallback icon in code. Each pixel of the 32 x 32 grid is sampled 16 times, and each
 * sample is tested against a disc centred in the grid and against a four-segment stroke for the
 * letter. Samples inside the disc set how much of the pixel is covered. Of those, the samples near
 * the stroke shift the colour from red toward white.
 */
#include "default_icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace sablo {

namespace {

constexpr int kSize = 32;
constexpr int kSamples = 4;  // per axis, for smooth edges

struct Point {
  double x, y;
};

// The M as one stroke through these points.
constexpr std::array<Point, 5> kLetter{{{9.5, 22.5}, {9.5, 10.5}, {16, 17}, {22.5, 10.5}, {22.5, 22.5}}};
constexpr double kStrokeHalfWidth = 1.6;
constexpr double kDiscRadius = 15.25;

double distance_to_segment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  // t is where p projects onto the line through a and b, clamped to the segment's ends.
  // Consecutive letter points differ, so the divisor is never zero.
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool on_letter(Point p) {
  for (std::size_t i = 1; i < kLetter.size(); ++i) {
    if (distance_to_segment(p, kLetter[i - 1], kLetter[i]) <= kStrokeHalfWidth) return true;
  }
  return false;
}

bool on_disc(Point p) { return std::hypot(p.x - kSize / 2.0, p.y - kSize / 2.0) <= kDiscRadius; }

}  // namespace

appshell::RgbaImage default_icon() {
  constexpr std::array<std::uint8_t, 3> red{0xE0, 0x1E, 0x37};
  appshell::RgbaImage image{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4)};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int disc = 0, white = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Sample centres fall at x + 0.125, 0.375, 0.625 and 0.875, and the same offsets for y.
          const Point p{x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples};
          // Letter samples outside the disc are ignored, so the stroke never reaches past the
          // disc.
          if (!on_disc(p)) continue;
          ++disc;
          if (on_letter(p)) ++white;
        }
      }
      std::uint8_t* pixel = &image.pixels[(y * kSize + x) * 4];
      if (disc == 0) continue;  // transparent black
      // Colour is the mix of the covered samples; alpha is their share of the pixel.
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>((red[c] * (disc - white) + 255 * white) / disc);
      // Example: with 12 disc samples, 4 of them white, each channel is (red * 8 + 255 * 4) / 12
      // and alpha is 255 * 12 / 16 = 191 after integer division.
      pixel[3] = static_cast<std::uint8_t>(255 * disc / (kSamples * kSamples));
    }
  }
  return image;
}

}  // namespace sablo
