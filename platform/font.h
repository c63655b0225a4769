// Fonts, as the canvas needs them: a face by name and pixel size that measures
// and draws a line of text. The backend supplies the engine.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

class Bitmap;

class FontFace {
 public:
  virtual ~FontFace() = default;
  // Height of a text cell (ascent + descent) and the baseline's distance from its top.
  virtual int CellHeight() const = 0;
  virtual int Ascent() const = 0;
  // Width of the text in pixels.
  virtual int Measure(std::u32string_view text) = 0;
  // Draws the glyphs only (no background), the cell's top left at (x, y), clipped
  // to the bitmap; crisp, without anti-aliasing.
  virtual void Draw(Bitmap& target, int x, int y, std::u32string_view text, Color color) = 0;
};

// A face that sets its glyphs one after another along a pen, as every engine
// here does: a line measures the sum of its glyphs' advances.
class PenFontFace : public FontFace {
 public:
  int Measure(std::u32string_view text) final;
  void Draw(Bitmap& target, int x, int y, std::u32string_view text, Color color) final;

 protected:
  // How far the pen moves past `c`.
  virtual int Advance(char32_t c) = 0;
  // Draws `c` with the pen at `penX` and the cell's top at `top`.
  virtual void DrawGlyphAt(Bitmap& target, int penX, int top, char32_t c, Color color) = 0;
};

class FontEngine {
 public:
  virtual ~FontEngine() = default;
  // A face for a family name (such as "ＭＳ ゴシック") whose em is `pixelHeight`
  // pixels. Never null: an unknown name falls back to a face that has the glyphs.
  virtual std::shared_ptr<FontFace> Face(const std::string& name, int pixelHeight, bool bold) = 0;
};

// The installed backend's fonts.
FontEngine& Fonts();

// Point size to em pixels at 96 dots per inch, rounded to nearest (8 pt -> 11 px).
constexpr int PointsToPixels(int points) { return (points * 96 + 36) / 72; }

}  // namespace platform
