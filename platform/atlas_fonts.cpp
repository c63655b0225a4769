// Fonts drawn from a glyph atlas, and the capture that fills one from any font engine.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <tuple>

#include "platform/canvas.h"
#include "platform/glyph_atlas.h"

namespace platform {
namespace {

class AtlasFontFace final : public PenFontFace {
 public:
  explicit AtlasFontFace(AtlasFace face) : face_(std::move(face)) {}

  int CellHeight() const override { return face_.cellHeight; }
  int Ascent() const override { return face_.ascent; }

 protected:
  // Draws as the captured engine did: each glyph's ink at the pen, then the pen
  // moves on by the glyph's advance.
  void DrawGlyphAt(Bitmap& target, int penX, int top, char32_t c, Color color) override {
    if (const AtlasGlyph* g = Find(c)) DrawGlyph(target, penX, top, face_.ascent, *g, color);
  }
  // A character the atlas was not made with draws nothing and takes half an em,
  // so that text around it keeps its place and shows the gap.
  int Advance(char32_t c) override {
    const AtlasGlyph* g = Find(c);
    return g ? g->advance : (face_.pixelHeight + 1) / 2;
  }

 private:
  const AtlasGlyph* Find(char32_t c) const {
    auto it = std::lower_bound(face_.glyphs.begin(), face_.glyphs.end(), c,
                               [](const AtlasGlyph& g, char32_t v) { return g.codepoint < v; });
    return it != face_.glyphs.end() && it->codepoint == c ? &*it : nullptr;
  }
  AtlasFace face_;
};

}  // namespace

void DrawGlyph(Bitmap& target, int penX, int cellTop, int ascent, const AtlasGlyph& glyph, Color color) {
  for (int row = 0; row < glyph.height; ++row)
    for (int col = 0; col < glyph.width; ++col)
      if (glyph.bits[static_cast<std::size_t>(row * glyph.width + col)])
        target.SetPixel(penX + glyph.left + col, cellTop + ascent - glyph.top + row, color);
}

AtlasFace CaptureFace(FontFace& face, const std::string& name, int pixelHeight, bool bold,
                      std::u32string_view chars) {
  AtlasFace out{name, pixelHeight, bold, face.Ascent(), face.CellHeight(), {}};
  std::u32string sorted(chars);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // Room for ink far outside the cell (synthetic bold, deep descenders); ink that
  // reaches the bitmap's edge may have been cut, and is refused rather than kept short.
  const int margin = 2 * std::max({pixelHeight, face.CellHeight(), 1}) + 8;
  for (char32_t c : sorted) {
    const std::u32string one(1, c);
    AtlasGlyph g;
    g.codepoint = c;
    g.advance = face.Measure(one);
    Bitmap canvas(2 * margin + std::max(g.advance, 0), 2 * margin + face.CellHeight(), kWhite);
    face.Draw(canvas, margin, margin, one, kBlack);
    int x0 = canvas.Width(), y0 = canvas.Height(), x1 = 0, y1 = 0;
    for (int y = 0; y < canvas.Height(); ++y)
      for (int x = 0; x < canvas.Width(); ++x)
        if (canvas.Pixel(x, y) != kWhite) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1),
                                          y1 = std::max(y1, y + 1);
    if (x0 < x1) {
      if (x0 == 0 || y0 == 0 || x1 == canvas.Width() || y1 == canvas.Height()) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        throw std::runtime_error(std::string("the glyph of ") + code + " in \"" + name +
                                 "\" reaches past the room left for it");
      }
      g.left = x0 - margin;
      g.top = margin + out.ascent - y0;
      g.width = x1 - x0;
      g.height = y1 - y0;
      g.bits.resize(static_cast<std::size_t>(g.width * g.height));
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          g.bits[static_cast<std::size_t>((y - y0) * g.width + (x - x0))] = canvas.Pixel(x, y) != kWhite;
    }
    out.glyphs.push_back(std::move(g));
  }
  return out;
}

AtlasFonts::AtlasFonts(GlyphAtlas atlas) {
  if (atlas.faces.empty()) throw GlyphAtlasError("bad glyph atlas: it has no faces");
  for (AtlasFace& face : atlas.faces) {
    Entry e{face.name, face.pixelHeight, face.bold, nullptr};
    e.face = std::make_shared<AtlasFontFace>(std::move(face));
    faces_.push_back(std::move(e));
  }
}

std::shared_ptr<FontFace> AtlasFonts::Face(const std::string& name, int pixelHeight, bool bold) {
  // Smallest wins: another name, then the distance in size, then the other weight.
  auto cost = [&](const Entry& e) {
    return std::make_tuple(e.name != name, std::abs(e.pixelHeight - pixelHeight), e.bold != bold);
  };
  return std::min_element(faces_.begin(), faces_.end(),
                          [&](const Entry& a, const Entry& b) { return cost(a) < cost(b); })
      ->face;
}

}  // namespace platform
