// Bitmaps and the drawing operations on them, with the desktop's rules:
// rectangles exclude their right and bottom edges, shapes have a 1-pixel outline,
// text sits on an opaque background, stretched copies repeat rows and columns.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform {

class FontFace;

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, Color fill = kWhite);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  Color Pixel(int x, int y) const { return pixels_[Index(x, y)]; }
  void SetPixel(int x, int y, Color c) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[Index(x, y)] = c;
  }
  Color* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
  const Color* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
  const std::vector<Color>& Pixels() const { return pixels_; }
  // Fills [left, right) x [top, bottom), clipped.
  void Fill(Rect r, Color c);

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  int width_ = 0, height_ = 0;
  std::vector<Color> pixels_;
};

// Copies `src` (a rectangle of `from`) onto `dst` (a rectangle of `to`), scaled by
// repeating or dropping rows and columns. A source whose bottom lies above its
// top is read mirrored top to bottom; a source of zero height or width copies nothing.
void StretchCopy(const Bitmap& from, Rect src, Bitmap& to, Rect dst);
// The same copy, writing only the destination pixels inside `clip`; each gets the
// source pixel that the whole copy would give it.
void StretchCopy(const Bitmap& from, Rect src, Bitmap& to, Rect dst, Rect clip);

// Filled shapes in the bounding box [left, right) x [top, bottom): the border in
// `outline`, the inside in `fill`. Anything outside the bitmap is clipped.
void DrawRectangle(Bitmap& target, Rect box, Color fill, Color outline);
void DrawEllipse(Bitmap& target, Rect box, Color fill, Color outline);

// Text with its cell's top left at (x, y): the cell filled with `background`,
// then the glyphs in `color`. Returns the cell drawn.
Rect DrawTextOpaque(Bitmap& target, int x, int y, std::string_view utf8, FontFace& face, Color color,
                    Color background);

}  // namespace platform
