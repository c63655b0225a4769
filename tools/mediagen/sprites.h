// The two characters as pixel sprites drawn from character tables, and the
// pixel lettering of the title.
#pragma once

#include <string_view>
#include <vector>

#include "canvas.h"

namespace mediagen {

// A sprite is a table of characters, one per pixel; '.' is transparent and
// every other character names a palette colour (see the legend in sprites.cpp).
struct Sprite {
  std::vector<std::string_view> rows;
  int Width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
  int Height() const { return static_cast<int>(rows.size()); }
};

// The hero, D. Orvan: an armoured wanderer with a silver mane, a glowing
// visor and a long red scarf. All poses face right.
const Sprite& HeroStanding();
const Sprite& HeroPushing();
const Sprite& HeroCrushed();
const Sprite& HeroFlying();
// The companion, rodi: a small yellow creature with pointed ears. Faces right.
const Sprite& RodiStanding();
const Sprite& RodiPushing();

// Draws the sprite with its top-left corner at (x, y). `scale` enlarges by
// whole pixels; `mirror` flips it to face left.
void DrawSprite(Canvas& canvas, const Sprite& sprite, int x, int y,
                bool mirror = false, int scale = 1);
// Draws the sprite scaled by any factor (nearest neighbour), anchored at its
// centre; used for figures seen from afar.
void DrawSpriteScaled(Canvas& canvas, const Sprite& sprite, double cx, double cy,
                      double scale, bool mirror = false);
// Draws only the sprite's shape, in one colour (backlit figures, shadows).
void DrawSilhouette(Canvas& canvas, const Sprite& sprite, int x, int y,
                    std::uint8_t colour, bool mirror = false);

// Title lettering: draws the string of title glyphs, each glyph pixel as a
// scale x scale block, filled with a top-to-bottom ramp and outlined.
// Returns the width in pixels.
enum class Glyph { O, Ru, Vu, SmallA, N, Four };
int TitleTextWidth(const std::vector<Glyph>& text, int scale);
void DrawTitleText(Canvas& canvas, const std::vector<Glyph>& text, int x, int y, int scale,
                   const std::vector<std::uint8_t>& fillRamp, std::uint8_t outline);

}  // namespace mediagen
