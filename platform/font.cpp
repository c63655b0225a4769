/*
 * Lays out a line as a pen walk: each character's advance is summed for the width, or added to x
 * after its glyph is drawn.
 */
#include "platform/font.h"

namespace platform {

int PenFontFace::Measure(std::u32string_view text) {
  int width = 0;
  for (char32_t c : text) width += Advance(c);
  return width;
}

void PenFontFace::Draw(Bitmap& target, int x, int y, std::u32string_view text, Color color) {
  for (char32_t c : text) {
    DrawGlyphAt(target, x, y, c, color);
    x += Advance(c);
  }
}

}  // namespace platform
