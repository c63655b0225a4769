/*
 * Holds the character-map sprites and the title lettering, and draws them onto a Canvas. Each
 * sprite is a static table of strings in which every character names a palette colour through
 * LegendColour and '.' is transparent. DrawSprite stamps a sprite in integer-sized blocks,
 * DrawSpriteScaled resamples it about a centre point at any scale, and DrawSilhouette paints its
 * shape in one colour. Title text is built from 10 by 10 glyph bitmaps; TitleTextWidth gives the
 * width used to centre a line before DrawTitleText draws it.
 */
#include "sprites.h"

#include <array>
#include <cmath>

namespace mediagen {
namespace {

// Legend shared by every sprite table.
std::uint8_t LegendColour(char c) {
  switch (c) {
    case 'K': return kBlack;
    case 'H': return kSilver;
    case 'h': return kGrey;
    case 'S': return kSteel;
    case 'D': return kSteelDark;
    case 'L': return kSteelLight;
    case 'V': return kIce;
    case 'R': return kCrimson;
    case 'r': return kRed;
    case 'W': return kWhite;
    case 'Y': return kYellow;
    case 'G': return kGold;
    case 'O': return kOrange;
    case 'C': return kCream;
    case 'P': return kPink;
    // Any character outside the legend draws black. '.' never gets here because every caller skips
    // it first.
    default: return kBlack;
  }
}

}  // namespace

const Sprite& HeroStanding() {
  // A function-local static, built on the first call; the returned reference stays valid for the
  // rest of the program. The drawing routines index each row up to Width(), so no row may be
  // shorter than that.
  static const Sprite s{{
      "......KKKKK.....",
      ".....KHHHHHK....",
      "....KHHHHHHHK...",
      "...KHHhSSSSSK...",
      "...KHhSSSKVVVK..",
      "...KHhSSSSSSSK..",
      "....KhKSSSSSK...",
      ".....KKDDDKK....",
      "...KKRRRRRRRK...",
      "..KRRRrrrrRRRK..",
      ".KRRKLLLLLSSKRK.",
      "KRRKSLLLLLSSDKRK",
      "KRKSSKLLLSSDSKRK",
      "KRKSDKSSSSDKSKK.",
      "KRKSDKSSSDDKSK..",
      ".KKLSKDDDDDKLSK.",
      "..KKKKSRRRSKKKK.",
      ".....KDDDDDK....",
      ".....KSSKSSK....",
      "....KSSK.KSSK...",
      "....KSDK.KSDK...",
      "....KLSK.KLSK...",
      "....KSDK.KSDK...",
      "....KSDK.KSDK...",
      "...KSSDK.KSSDK..",
      "...KDDDK.KDDDK..",
      "...KKKKK.KKKKK..",
  }};
  return s;
}

const Sprite& HeroPushing() {
  static const Sprite s{{
      ".........KKKKK........",
      "........KHHHHHK.......",
      ".......KHHHHHHHK......",
      "......KHHhSSSSSK......",
      "......KHhSSSKVVVK.....",
      "......KHhSSSSSSSK.....",
      ".......KhKSSSSSK......",
      "....KKKRKKDDDKKKKKKK..",
      "..KRRRRRRRRRKSSSSSSSKK",
      ".KRRRKLLLLLSKLLLLLLLSK",
      "KRRRKSLLLLSSDKDDDDDDKK",
      "KRRKSSLLLSSDKKKKKKKK..",
      ".KK.KSSSSSDKK.........",
      "....KSSSSDDK..........",
      "....KDDDDDK...........",
      "...KSRRRSK............",
      "..KDDDDDDK............",
      ".KSSKKSSSK............",
      "KSSK..KSSK............",
      "KSDK...KSSK...........",
      "KSDK....KSDK..........",
      "KSDK....KSDK..........",
      "KLSK....KSDK..........",
      "KSDK....KSSDK.........",
      "KDDDK...KDDDK.........",
      "KKKKK...KKKKK.........",
  }};
  return s;
}

const Sprite& HeroCrushed() {
  static const Sprite s{{
      "..........KKKKKK....",
      ".........KSSSSSSK...",
      "......KKKKLLLLLLSK..",
      ".....KHHHHKDDDDDDK..",
      "....KHHHHHHKKKKKKK..",
      "...KHHhSSSSK........",
      "...KHhSSSKVVK.......",
      "....KhSSSSSK........",
      "..KKRKDDDKKK........",
      ".KRRRRRRRRRK........",
      "KRRKLLLLLSSDK.......",
      "KRKSSLLLSSDKDK......",
      ".KKSSSSSSDKSDK......",
      "...KSSSSDDKSSK......",
      "...KDDDDDKKLK.......",
      "..KSRRRSK.KK........",
      ".KDDDDDDDKKK........",
      "KSSSSSSSSSSSK.......",
      "KSDKKKKKKSSSDK......",
      "KSDK.....KSSDK......",
      "KDDDDDK..KDDDDK.....",
      "KKKKKKK..KKKKKK.....",
  }};
  return s;
}

const Sprite& HeroFlying() {
  // 36 columns by 12 rows, the widest table here. TimeRushing draws it at scale 2, covering 72 by
  // 24 pixels.
  static const Sprite s{{
      "......................KKKKK.........",
      "RR..................KKHHHHHKK.......",
      ".RRRR.............KKHHHHHHHHK.......",
      "..RRRRRR........KKHHHhhSSSSSK.......",
      "...RRRRRRRKKKKKKRRHhhSSSSKVVVK......",
      ".....KRRRRRRRLLLLRRKhSSSSSKKKK......",
      "KKK..KDSSLLLLLLLSSSDKKSSSSKKKKKKKKK.",
      "KSSKKKDDSSSSSSSSSDDDKKKKKLLLLLLLLLLK",
      "KDSSSSSSSSKDDDDDDDDDK..KSSSSSSSSSSSK",
      "KKKKDDSSSSKKKKKKKKKKK...KKKKKKKKKKK.",
      "...KKDDDDDK.........................",
      "....KKKKKK..........................",
  }};
  return s;
}

const Sprite& RodiStanding() {
  static const Sprite s{{
      ".K.......K..",
      "KYK.....KYK.",
      "KYGK...KGYK.",
      "KYYGKKKGYYK.",
      "KYYYYYYYYYK.",
      "KYKWYYYKWYK.",
      "KYKKYYYKKYK.",
      "KGYYYPYYYGK.",
      ".KGYYYYYGK..",
      "..KKKKKKK...",
      ".KGYCCCYGK..",
      "KYKYCCCYKYK.",
      "KK.KYCYYK.KK",
      "...KYYYYK...",
      "...KGK.KGK..",
      "...KK..KK...",
  }};
  return s;
}

const Sprite& RodiPushing() {
  static const Sprite s{{
      "...K.......K..",
      "..KYK.....KYK.",
      "..KYGK...KGYK.",
      "..KYYGKKKGYYK.",
      "..KYYYYYYYYYK.",
      "..KYYKWYYYKWK.",
      "..KYYKKYYYKKK.",
      "..KGYYYYPYYYK.",
      "...KGYYYYYGKKK",
      "...KKKKKKKKYYK",
      "..KGYCCCYYYYK.",
      ".KGYCCCYKKKK..",
      "KGYYCCYK......",
      "KYK.KYYK......",
      "KK...KYYK.....",
      ".....KKKK.....",
  }};
  return s;
}

void DrawSprite(Canvas& canvas, const Sprite& sprite, int x, int y, bool mirror, int scale) {
  const int w = sprite.Width();
  for (int row = 0; row < sprite.Height(); ++row)
    for (int col = 0; col < w; ++col) {
      const char c = sprite.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      if (c == '.') continue;
      // Mirroring flips the source column, not the block: at width 16, column 0 lands at px 15. At
      // scale 2 and x 39, column 3 fills pixels 45 and 46.
      const int px = mirror ? (w - 1 - col) : col;
      canvas.FillRect(x + px * scale, y + row * scale, scale, scale, LegendColour(c));
    }
}

void DrawSpriteScaled(Canvas& canvas, const Sprite& sprite, double cx, double cy,
                      double scale, bool mirror) {
  const int w = sprite.Width(), h = sprite.Height();
  const double dw = w * scale, dh = h * scale;
  // The box of the scaled sprite is centred on (cx, cy) and widened to whole pixels. Width 16 at
  // scale 1.5 is 24 pixels, so cx 75 spans x 63 to 86.
  const int x0 = static_cast<int>(std::floor(cx - dw / 2)), y0 = static_cast<int>(std::floor(cy - dh / 2));
  const int x1 = static_cast<int>(std::ceil(cx + dw / 2)), y1 = static_cast<int>(std::ceil(cy + dh / 2));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // Each destination pixel takes the source cell under its centre (nearest neighbour). Pixel
      // 63 maps to (63.5 - 63) / 1.5 = 0.33, which is column 0.
      const int col = static_cast<int>(std::floor((x + 0.5 - (cx - dw / 2)) / scale));
      const int row = static_cast<int>(std::floor((y + 0.5 - (cy - dh / 2)) / scale));
      // Rounding the box outwards can reach a pixel past the sprite, and this check skips it.
      if (col < 0 || row < 0 || col >= w || row >= h) continue;
      const int sc = mirror ? w - 1 - col : col;
      const char c = sprite.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(sc)];
      if (c != '.') canvas.Set(x, y, LegendColour(c));
    }
}

void DrawSilhouette(Canvas& canvas, const Sprite& sprite, int x, int y, std::uint8_t colour,
                    bool mirror) {
  const int w = sprite.Width();
  // Always drawn at scale 1. Every non-'.' cell takes the given colour, whatever its legend
  // letter.
  for (int row = 0; row < sprite.Height(); ++row)
    for (int col = 0; col < w; ++col)
      if (sprite.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] != '.')
        canvas.Set(x + (mirror ? w - 1 - col : col), y + row, colour);
}

namespace {

// Glyphs are square bitmaps of this many cells, with '#' marking ink.
constexpr int kGlyphSize = 10;
using GlyphRows = std::array<std::string_view, kGlyphSize>;

const GlyphRows& GlyphTable(Glyph g) {
  static const GlyphRows o{{
      ".....##...", "##########", "##########", "....###...", "...####...",
      "..##.##...", ".##..##...", "##...##...", ".....##...", "...###....",
  }};
  static const GlyphRows ru{{
      "..##..##..", "..##..##..", "..##..##..", "..##..##..", "..##..##..",
      "..##..##.#", ".##...##.#", ".##...####", "##....###.", "#.....##..",
  }};
  static const GlyphRows vu{{
      "....##.#.#", "....##.#.#", "#########.", "##.....##.", "##.....##.",
      "##.....##.", ".......##.", "......##..", "....###...", "..###.....",
  }};
  static const GlyphRows smallA{{
      "..........", "..........", "..........", ".########.", ".......##.",
      "...##.##..", "...##.....", "...##.....", "..##......", ".##.......",
  }};
  static const GlyphRows n{{
      "..........", "##........", ".###......", "..##....##", "........##",
      ".......##.", "......##..", "....###...", "..###.....", "###.......",
  }};
  static const GlyphRows four{{
      "......##..", ".....###..", "....####..", "...##.##..", "..##..##..",
      ".##...##..", "##########", "##########", "......##..", "......##..",
  }};
  switch (g) {
    case Glyph::O: return o;
    case Glyph::Ru: return ru;
    case Glyph::Vu: return vu;
    case Glyph::SmallA: return smallA;
    case Glyph::N: return n;
    case Glyph::Four: return four;
  }
  // Reached only for a value outside the listed enumerators, which then draws with o's table.
  return o;
}

// The small kana sits closer to its neighbours.
int Advance(Glyph g, int scale) { return (g == Glyph::SmallA ? 8 : 11) * scale; }

}  // namespace

int TitleTextWidth(const std::vector<Glyph>& text, int scale) {
  int w = 0;
  for (Glyph g : text) w += Advance(g, scale);
  // Each advance includes the one-cell gap after its glyph, so the trailing gap is removed. The
  // six-glyph title at scale 2 is 5 × 22 + 16 - 2 = 124 pixels. An empty list gives -scale.
  return w - scale;
}

void DrawTitleText(Canvas& canvas, const std::vector<Glyph>& text, int x, int y, int scale,
                   const std::vector<std::uint8_t>& fillRamp, std::uint8_t outline) {
  const int height = kGlyphSize * scale;
  auto inked = [&](Glyph g, int gx, int gy) {
    if (gx < 0 || gy < 0 || gx >= kGlyphSize || gy >= kGlyphSize) return false;
    return GlyphTable(g)[static_cast<std::size_t>(gy)][static_cast<std::size_t>(gx)] == '#';
  };
  // Outline pass first (one pixel around every inked block), then the fill.
  for (int pass = 0; pass < 2; ++pass) {
    // The cursor restarts for each pass. All outlines are drawn before any fill, so where SmallA's
    // short advance makes a neighbour's outline ring cross a glyph's ink, the fill pass paints
    // over it.
    int cursor = x;
    for (Glyph g : text) {
      // The loops run one pixel past each side of the glyph box so the outline can sit outside the
      // ink.
      for (int py = -1; py <= height; ++py)
        for (int px = -1; px <= kGlyphSize * scale; ++px) {
          // Negative offsets map to -1. Plain px / scale would truncate -1 to cell 0 and mark
          // outside pixels as ink.
          const int gx = px >= 0 ? px / scale : -1, gy = py >= 0 ? py / scale : -1;
          const bool in = px >= 0 && py >= 0 && px < kGlyphSize * scale && py < height && inked(g, gx, gy);
          if (pass == 1) {
            if (!in) continue;
            // t picks the ramp band by height, and its fraction sets the dither level. With five
            // colours and height 20, row 7 gives t = 1.4: band 1 at level 6 toward fillRamp[2].
            const double t = double(py) / height * (fillRamp.size() - 1);
            const int i = static_cast<int>(t);
            const int level = static_cast<int>((t - i) * 16);
            // The i + 1 check keeps the last band, and one-colour ramps such as the shadow pass,
            // on fillRamp[i]. The dither is keyed on canvas coordinates, so the pattern runs on
            // across glyphs.
            const std::uint8_t c = (i + 1 < static_cast<int>(fillRamp.size()) &&
                                    Canvas::DitherOn(cursor + px, y + py, level))
                                       ? fillRamp[static_cast<std::size_t>(i + 1)]
                                       : fillRamp[static_cast<std::size_t>(i)];
            canvas.Set(cursor + px, y + py, c);
          } else if (!in) {
            // Outline where a neighbour (8-way) is inked.
            bool near = false;
            // Neighbours are tested in scaled pixels, so the outline is one pixel thick at any
            // scale. Neighbours outside this glyph's box never count.
            for (int dy = -1; dy <= 1 && !near; ++dy)
              for (int dx = -1; dx <= 1 && !near; ++dx) {
                const int nx = px + dx, ny = py + dy;
                if (nx < 0 || ny < 0 || nx >= kGlyphSize * scale || ny >= height) continue;
                near = inked(g, nx / scale, ny / scale);
              }
            if (near) canvas.Set(cursor + px, y + py, outline);
          }
        }
      // Each glyph starts where the previous advance ends, 11 or 8 cells times scale.
      cursor += Advance(g, scale);
    }
  }
}

}  // namespace mediagen
