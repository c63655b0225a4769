// Glyphs rendered ahead of time, for a backend without a font renderer (the web
// build): a few faces, each with the glyphs of every character the program can
// draw, kept in a small binary file. AtlasFonts draws from it pixel for pixel as
// the engine the glyphs were captured from.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"

namespace platform {

struct AtlasGlyph {
  char32_t codepoint = 0;
  int advance = 0;
  // The ink's top left: `left` pixels right of the pen, `top` pixels above the baseline.
  int left = 0, top = 0;
  int width = 0, height = 0;
  std::vector<std::uint8_t> bits;  // width x height, row after row; nonzero is ink
  bool operator==(const AtlasGlyph&) const = default;
};

struct AtlasFace {
  std::string name;  // the family name asked for, such as "ＭＳ ゴシック"
  int pixelHeight = 0;
  bool bold = false;
  int ascent = 0;
  int cellHeight = 0;
  std::vector<AtlasGlyph> glyphs;  // ascending code points, each once
  bool operator==(const AtlasFace&) const = default;
};

struct GlyphAtlas {
  std::vector<AtlasFace> faces;
  bool operator==(const GlyphAtlas&) const = default;
};

struct GlyphAtlasError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The file, little-endian throughout:
//   "ORVGLYPH", u16 version (1), u16 face count (at least 1), then each face:
//   u8 name length, the name in UTF-8, u16 pixel height, u8 bold (0 or 1),
//   u16 ascent, u16 cell height, u32 glyph count, then each glyph:
//   u32 code point, i16 advance, i16 left, i16 top, u16 width, u16 height, and
//   width x height bits, row after row, most significant bit first, padded to a byte.
// Writing throws GlyphAtlasError for an atlas that reading would refuse.
std::vector<std::uint8_t> WriteGlyphAtlas(const GlyphAtlas& atlas);
// Throws GlyphAtlasError saying what is wrong and where for anything but a whole,
// well-formed atlas: the bytes may come from anywhere.
GlyphAtlas ReadGlyphAtlas(std::span<const std::uint8_t> bytes);

// An atlas of every glyph this game draws is some tens of kilobytes.
constexpr std::uint64_t kMaxGlyphAtlasBytes = 16ull << 20;
// Reads the atlas in a regular file; the error names the file.
GlyphAtlas LoadGlyphAtlas(const std::string& path);

// Draws a glyph's ink with the pen at `penX` on the text cell whose top is at
// `cellTop` and whose baseline is `ascent` below it, clipped to the bitmap. Every
// engine that keeps its glyphs as AtlasGlyph draws with this, and so alike.
void DrawGlyph(Bitmap& target, int penX, int cellTop, int ascent, const AtlasGlyph& glyph, Color color);

// The glyphs of `chars` as `face` draws them: each character drawn alone into a
// cleared bitmap with room all round, its ink cut out, its advance measured.
AtlasFace CaptureFace(FontFace& face, const std::string& name, int pixelHeight, bool bold,
                      std::u32string_view chars);

class AtlasFonts final : public FontEngine {
 public:
  explicit AtlasFonts(GlyphAtlas atlas);  // throws GlyphAtlasError for an atlas without faces
  // The face asked for; else the same name at the nearest size; else the face of
  // any name nearest in size. Bold decides only between faces otherwise alike.
  std::shared_ptr<FontFace> Face(const std::string& name, int pixelHeight, bool bold) override;

 private:
  struct Entry {
    std::string name;
    int pixelHeight;
    bool bold;
    std::shared_ptr<FontFace> face;
  };
  std::vector<Entry> faces_;
};

}  // namespace platform
