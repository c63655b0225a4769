// A 150 x 100 picture of palette indices, the drawing primitives every scene
// is built from, and the encoder that turns it into an 8-bit Windows bitmap.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mediagen {

// One palette shared by every picture, so the whole game has one look.
enum Colour : std::uint8_t {
  kBlack, kNight, kDeepBlue, kBlue, kSkyBlue, kIce, kWhite,
  kDeepPurple, kPurple, kMagenta, kPink,
  kDeepRed, kRed, kOrange, kYellow, kCream,
  kDarkBrown, kBrown, kTan, kSkin,
  kCharcoal, kSlate, kGrey, kSilver,
  kDeepGreen, kGreen, kTeal,
  kSteelDark, kSteel, kSteelLight, kCrimson, kGold,
  kPaletteSize
};

struct Rgb {
  std::uint8_t r, g, b;
};

const std::array<Rgb, kPaletteSize>& Palette();

class Canvas {
 public:
  static constexpr int kWidth = 150;
  static constexpr int kHeight = 100;

  explicit Canvas(std::uint8_t background = kBlack);

  std::uint8_t Get(int x, int y) const;
  void Set(int x, int y, std::uint8_t c);  // ignores points outside the picture
  void Fill(std::uint8_t c);
  void FillRect(int x, int y, int w, int h, std::uint8_t c);
  void Line(int x0, int y0, int x1, int y1, std::uint8_t c);
  void Disc(int cx, int cy, int r, std::uint8_t c);
  void Ring(int cx, int cy, int r, std::uint8_t c);
  void FillEllipse(double cx, double cy, double rx, double ry, std::uint8_t c);

  // Ordered (Bayer 4x4) dithering: level 0 keeps every pixel, 16 paints all.
  static bool DitherOn(int x, int y, int level);
  void DitherRect(int x, int y, int w, int h, std::uint8_t c, int level);
  // Paints c where the dither pattern at `level` (0..16) is on.
  void DitherSet(int x, int y, std::uint8_t c, int level);

  // Top-to-bottom gradient through `ramp`, dithered between neighbours.
  void VerticalGradient(int y0, int y1, const std::vector<std::uint8_t>& ramp);
  // A soft glowing blob: rings of `ramp` from the outside in, dithered at the edges.
  void Glow(double cx, double cy, double rx, double ry,
            const std::vector<std::uint8_t>& ramp);
  // Sprinkles `count` stars from a fixed seed; brightest colours are rarest.
  void StarField(std::uint32_t seed, int count, const std::vector<std::uint8_t>& colours);

  // Replaces every pixel of colour `from` with `to` (for tinting whole scenes).
  void Remap(const std::array<std::uint8_t, kPaletteSize>& table);

  const std::array<std::uint8_t, kWidth * kHeight>& Pixels() const { return pixels_; }

 private:
  std::array<std::uint8_t, kWidth * kHeight> pixels_;
};

// A bottom-up 8-bit BMP (BITMAPFILEHEADER + BITMAPINFOHEADER, palette, rows
// padded to four bytes).
std::vector<std::uint8_t> EncodeBmp(const Canvas& canvas);
// The same for any picture of palette indices, `width` to a row, top row first.
std::vector<std::uint8_t> EncodeBmp(int width, int height, const std::uint8_t* pixels);

// Small deterministic generator for everything that needs scatter or noise.
class XorShift {
 public:
  explicit XorShift(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
  double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }  // [0, 1)
  double Signed() { return Unit() * 2.0 - 1.0; }              // [-1, 1)

 private:
  std::uint32_t state_;
};

}  // namespace mediagen
