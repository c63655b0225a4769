// Enlarging rectangles of a picture onto display memory.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/scaled_copy.h"

using namespace platform;

namespace {

constexpr Color kUntouched = 0xDEAD00;

// Display memory with rows longer than needed, as surfaces often have.
struct Display {
  int width, height, pitchPixels;
  std::vector<Color> pixels;
  Display(int w, int h) : width(w), height(h), pitchPixels(w + 3), pixels(static_cast<std::size_t>((w + 3) * h), kUntouched) {}
  Color At(int x, int y) const { return pixels[static_cast<std::size_t>(y * pitchPixels + x)]; }
  int Pitch() const { return pitchPixels * static_cast<int>(sizeof(Color)); }
};

Bitmap Numbered(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, static_cast<Color>(1 + y * w + x));
  return b;
}

}  // namespace

// Each scale has its own code: every pixel of the rectangle becomes a full block,
// and nothing outside the enlarged rectangle (padding included) is written.
TEST(CopyScaled, EnlargesTheRectangleAndNothingElse) {
  const Bitmap frame = Numbered(5, 4);
  const Rect r{1, 1, 4, 3};
  for (int scale : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    Display d(5 * scale, 4 * scale);
    CopyScaled(frame, r, scale, d.pixels.data(), d.Pitch());
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.pitchPixels; ++x) {
        const bool inside = x < d.width && r.Contains(x / scale, y / scale);
        const Color want = inside ? frame.Pixel(x / scale, y / scale) : kUntouched;
        ASSERT_EQ(d.At(x, y), want) << "at " << x << "," << y;
      }
  }
}

// Given what the display shows, pieces of a row that did not change are not
// written again (a 10-pixel row is compared in pieces of 8).
TEST(CopyScaled, WritesOnlyThePiecesThatChanged) {
  const Bitmap shown = Numbered(10, 2);
  Bitmap frame = shown;
  frame.SetPixel(9, 0, 0xFFFFFF);
  frame.SetPixel(3, 1, 0xFFFFFF);
  Display d(20, 4);
  CopyScaled(frame, {0, 0, 10, 2}, 2, d.pixels.data(), d.Pitch(), &shown);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 20; ++x) {
      const int fx = x / 2, fy = y / 2;
      const bool pieceChanged = (fy == 0 && fx >= 8) || (fy == 1 && fx < 8);
      ASSERT_EQ(d.At(x, y), pieceChanged ? frame.Pixel(fx, fy) : kUntouched) << "at " << x << "," << y;
    }
}
