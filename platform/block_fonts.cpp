/*
 * Every glyph is an inset filled rectangle whose width depends only on IsFullWidth, so text
 * metrics follow from the pixel height alone.
 */
#include "platform/block_fonts.h"

#include <algorithm>

#include "platform/canvas.h"

namespace platform {

bool IsFullWidth(char32_t c) {
  // This range lies above 0x1100 but is still drawn half width.
  if (c >= 0xFF61 && c <= 0xFF9F) return false;  // half-width katakana
  return c >= 0x1100;
}

namespace {

class BlockFace final : public PenFontFace {
 public:
  // Clamped so a zero or negative height still gives a one-pixel cell.
  explicit BlockFace(int em) : em_(std::max(em, 1)) {}
  int CellHeight() const override { return em_; }
  int Ascent() const override { return em_ - em_ / 8; }

 protected:
  // Half width rounds up: em 15 gives 8.
  int Advance(char32_t c) override { return IsFullWidth(c) ? em_ : (em_ + 1) / 2; }
  void DrawGlyphAt(Bitmap& target, int penX, int top, char32_t c, Color color) override {
    // Inset by one pixel at the sides and bottom and two at the top; both space characters draw
    // nothing.
    if (c != U' ' && c != U'\u3000') target.Fill({penX + 1, top + 2, penX + Advance(c) - 1, top + em_ - 1}, color);
  }

 private:
  int em_;
};

}  // namespace

std::shared_ptr<FontFace> BlockFonts::Face(const std::string&, int pixelHeight, bool) {
  return std::make_shared<BlockFace>(pixelHeight);
}

}  // namespace platform
