// The web build's text: glyphs captured from the real fonts draw every line the
// game can draw, in every face it draws with, pixel for pixel as the real fonts;
// and the atlas the build made holds exactly those glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/drawable_text.h"
#include "platform/canvas.h"
#include "platform/glyph_atlas.h"
#include "platform/sdl/freetype_fonts.h"
#include "platform/utf8.h"

namespace {

std::string FaceName(const platform::FontSpec& f) {
  return f.name + " " + std::to_string(f.pixelHeight) + " px" + (f.bold ? " bold" : "");
}

// The catalogues the build compiled: the atlas holds their text too.
const std::vector<platform::MessageCatalogue>& BuiltCatalogues() {
  static const std::vector<platform::MessageCatalogue> catalogues = [] {
    std::vector<platform::MessageCatalogue> all;
    for (const auto& entry : std::filesystem::directory_iterator(ORVAN_LOCALE_DIR))
      all.push_back(platform::MessageCatalogue::Load((entry.path() / "LC_MESSAGES" / "orvan4.mo").string()));
    return all;
  }();
  return catalogues;
}

platform::AtlasFace Capture(platform::FreeTypeFonts& fonts, const platform::FontSpec& f) {
  return platform::CaptureFace(*fonts.Face(f.name, f.pixelHeight, f.bold), f.name, f.pixelHeight, f.bold,
                               DrawableText(BuiltCatalogues()));
}

}  // namespace

TEST(GlyphAtlasFonts, DrawEveryLineInEveryFaceAsTheRealFontsDo) {
  if (!platform::FreeTypeFonts::JapaneseFontInstalled()) GTEST_SKIP() << "no font with Japanese glyphs is installed";
  platform::FreeTypeFonts real;
  platform::GlyphAtlas captured;
  for (const platform::FontSpec& f : DrawableFaces()) captured.faces.push_back(Capture(real, f));
  // Through the file, as the web build gets it.
  platform::AtlasFonts atlas(platform::ReadGlyphAtlas(platform::WriteGlyphAtlas(captured)));

  for (const platform::FontSpec& f : DrawableFaces()) {
    SCOPED_TRACE(FaceName(f));
    auto expected = real.Face(f.name, f.pixelHeight, f.bold);
    auto drawn = atlas.Face(f.name, f.pixelHeight, f.bold);
    ASSERT_EQ(drawn->CellHeight(), expected->CellHeight());
    ASSERT_EQ(drawn->Ascent(), expected->Ascent());
    const int cell = expected->CellHeight();
    for (const std::string& line : DrawableLines(BuiltCatalogues())) {
      const std::u32string text = platform::Utf8ToUtf32(line);
      const int width = expected->Measure(text);
      ASSERT_EQ(drawn->Measure(text), width) << line;
      // Whole with room round it, then a bitmap half as wide and one cell high
      // that cuts the line at each of its edges.
      struct Placement {
        int bitmapWidth, bitmapHeight, x, y;
      };
      const int half = width / 2 + 4;
      for (const Placement& p : {Placement{width + 2 * cell, 3 * cell, cell, cell}, Placement{half, cell, 2, 0},
                                 Placement{half, cell, -half, -cell / 3}, Placement{half, cell, 0, cell / 2}}) {
        platform::Bitmap want(p.bitmapWidth, p.bitmapHeight, platform::kWhite);
        platform::Bitmap got(p.bitmapWidth, p.bitmapHeight, platform::kWhite);
        expected->Draw(want, p.x, p.y, text, platform::kBlack);
        drawn->Draw(got, p.x, p.y, text, platform::kBlack);
        ASSERT_TRUE(got.Pixels() == want.Pixels()) << line << " at " << p.x << ", " << p.y << " in "
                                                   << p.bitmapWidth << " x " << p.bitmapHeight;
      }
    }
  }
}

TEST(GlyphAtlasFonts, TheBuiltAtlasHoldsEveryCharacterInEveryFaceAsRenderedNow) {
  if (!platform::FreeTypeFonts::JapaneseFontInstalled()) GTEST_SKIP() << "no font with Japanese glyphs is installed";
  const platform::GlyphAtlas built = platform::LoadGlyphAtlas(ORVAN_GLYPH_ATLAS_FILE);
  ASSERT_FALSE(BuiltCatalogues().empty());
  const std::u32string chars = DrawableText(BuiltCatalogues());
  platform::FreeTypeFonts real;
  ASSERT_EQ(built.faces.size(), DrawableFaces().size());
  for (const platform::FontSpec& f : DrawableFaces()) {
    SCOPED_TRACE(FaceName(f));
    auto face = std::find_if(built.faces.begin(), built.faces.end(), [&](const platform::AtlasFace& a) {
      return a.name == f.name && a.pixelHeight == f.pixelHeight && a.bold == f.bold;
    });
    ASSERT_NE(face, built.faces.end());
    std::u32string held;
    for (const platform::AtlasGlyph& g : face->glyphs) held += g.codepoint;
    EXPECT_EQ(held, chars);
    // Made from today's text and fonts, not left over from an earlier build.
    EXPECT_TRUE(*face == Capture(real, f));
  }
}
