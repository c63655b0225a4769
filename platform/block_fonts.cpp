#include "platform/block_fonts.h"

#include <algorithm>

#include "platform/canvas.h"

namespace platform {

bool IsFullWidth(char32_t c) {
  if (c >= 0xFF61 && c <= 0xFF9F) return false;  // half-width katakana
  return c >= 0x1100;
}

namespace {

class BlockFace final : public FontFace {
 public:
  explicit BlockFace(int em) : em_(std::max(em, 1)) {}
  int CellHeight() const override { return em_; }
  int Ascent() const override { return em_ - em_ / 8; }
  int Measure(std::u32string_view text) override {
    int w = 0;
    for (char32_t c : text) w += Advance(c);
    return w;
  }
  void Draw(Bitmap& target, int x, int y, std::u32string_view text, Color color) override {
    for (char32_t c : text) {
      const int a = Advance(c);
      if (c != U' ' && c != U'\u3000') target.Fill({x + 1, y + 2, x + a - 1, y + em_ - 1}, color);
      x += a;
    }
  }

 private:
  int Advance(char32_t c) const { return IsFullWidth(c) ? em_ : (em_ + 1) / 2; }
  int em_;
};

}  // namespace

std::shared_ptr<FontFace> BlockFonts::Face(const std::string&, int pixelHeight, bool) {
  return std::make_shared<BlockFace>(pixelHeight);
}

}  // namespace platform
