/*
 * Turns the desktop's Japanese font names into installed faces that draw one-bit glyphs. A
 * fontconfig configuration, with alias rules added, maps a family name to the first sorted match
 * that holds every probe character. The result is cached per name. Each face is built once per
 * name, pixel height and boldness, and shared. Each face renders a character the first time it is
 * asked for and caches the result, for both measuring and drawing.
 */
#include "platform/sdl/freetype_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "platform/canvas.h"
#include "platform/glyph_atlas.h"

namespace platform {
namespace {

// The desktop's Japanese faces do not exist here. The fixed-pitch gothic maps to a
// fixed-pitch Japanese gothic, the proportional one to a proportional gothic, with
// other common Japanese gothic families as fallbacks.
constexpr const char* kAliasRules = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>ＭＳ ゴシック</family>
    <prefer><family>IPAGothic</family><family>IPAexGothic</family><family>Noto Sans Mono CJK JP</family><family>VL Gothic</family><family>TakaoGothic</family></prefer>
  </alias>
  <alias binding="same">
    <family>MS Gothic</family>
    <prefer><family>IPAGothic</family><family>IPAexGothic</family><family>Noto Sans Mono CJK JP</family><family>VL Gothic</family><family>TakaoGothic</family></prefer>
  </alias>
  <alias binding="same">
    <family>ＭＳ Ｐゴシック</family>
    <prefer><family>IPAPGothic</family><family>IPAexGothic</family><family>Noto Sans CJK JP</family><family>VL PGothic</family><family>TakaoPGothic</family></prefer>
  </alias>
  <alias binding="same">
    <family>MS PGothic</family>
    <prefer><family>IPAPGothic</family><family>IPAexGothic</family><family>Noto Sans CJK JP</family><family>VL PGothic</family><family>TakaoPGothic</family></prefer>
  </alias>
</fontconfig>
)";

// Characters every face we pick must have, so Japanese text never shows as boxes.
constexpr FcChar32 kProbe[] = {0x30A2 /* ア */, 0x3042 /* あ */, 0x5B87 /* 宇 */, 0xFF33 /* Ｓ */, 0xFF65 /* ･ */};

// False when the pattern carries no character set. Otherwise true only if every probe code point
// is in that set.
bool Covers(FcPattern* font) {
  FcCharSet* set = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &set) != FcResultMatch || !set) return false;
  return std::all_of(std::begin(kProbe), std::end(kProbe), [&](FcChar32 c) { return FcCharSetHasChar(set, c); });
}

// A font file and the face index within it, for files that hold more than one face.
struct FontFile {
  std::string path;
  int index = 0;
};

class FreeTypeFace final : public PenFontFace {
 public:
  // The line extents come from the OS/2 table's Windows ascent and descent, scaled from font
  // units. For example, em 16 with 2048 units per em and a Windows ascent of 1802 gives 14.08,
  // which rounds to 14. Without that table, or when both values are zero, the face's own ascender
  // and descender are used, and the descender is negated because it is negative.
  FreeTypeFace(FT_Library lib, const FontFile& file, int em, bool bold) : bold_(bold) {
    if (FT_New_Face(lib, file.path.c_str(), file.index, &face_)) throw std::runtime_error("cannot open font " + file.path);
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(std::max(em, 1)));
    // The cell follows the font's own line extents, as the desktop's text cells do.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    const double scale = static_cast<double>(em) / face_->units_per_EM;
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
      ascent_ = static_cast<int>(std::lround(os2->usWinAscent * scale));
      descent_ = static_cast<int>(std::lround(os2->usWinDescent * scale));
    } else {
      ascent_ = static_cast<int>(std::lround(face_->ascender * scale));
      descent_ = static_cast<int>(std::lround(-face_->descender * scale));
    }
  }
  ~FreeTypeFace() override { FT_Done_Face(face_); }

  int CellHeight() const override { return ascent_ + descent_; }
  int Ascent() const override { return ascent_; }

 protected:
  int Advance(char32_t c) override { return Glyph(c).advance; }
  void DrawGlyphAt(Bitmap& target, int penX, int top, char32_t c, Color color) override {
    DrawGlyph(target, penX, top, ascent_, Glyph(c), color);
  }

 private:
  // On a miss, the glyph is loaded with embedded bitmaps skipped, so the outline is rendered in
  // one-bit mode. A glyph that fails to load is still cached, holding only its codepoint, so the
  // failure is not retried.
  const AtlasGlyph& Glyph(char32_t c) {
    auto it = cache_.find(c);
    if (it != cache_.end()) return it->second;
    AtlasGlyph r;
    r.codepoint = c;
    const FT_UInt index = FT_Get_Char_Index(face_, c);
    if (FT_Load_Glyph(face_, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) == 0) {
      FT_GlyphSlot slot = face_->glyph;
      // The strength is in 26.6 fixed point, so 48 means three quarters of a pixel. Only outline
      // glyphs can be emboldened.
      if (bold_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&slot->outline, 48);
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& bm = slot->bitmap;
        r.left = slot->bitmap_left;
        r.top = slot->bitmap_top;
        r.width = static_cast<int>(bm.width);
        r.height = static_cast<int>(bm.rows);
        // Each source byte holds eight pixels, with the leftmost in the top bit, and `pitch` is
        // the byte length of a row. For example, column 10 is bit 5 of byte 1.
        r.bits.resize(static_cast<std::size_t>(r.width * r.height));
        for (int row = 0; row < r.height; ++row) {
          const unsigned char* src = bm.buffer + row * bm.pitch;
          for (int col = 0; col < r.width; ++col)
            r.bits[static_cast<std::size_t>(row * r.width + col)] = (src[col >> 3] >> (7 - (col & 7))) & 1;
        }
      }
      // Synthetic bold is one pixel wider, as on the desktop.
      r.advance = static_cast<int>((slot->advance.x + 32) >> 6) + (bold_ ? 1 : 0);
    }
    return cache_.emplace(c, std::move(r)).first->second;
  }

  FT_Face face_ = nullptr;
  bool bold_;
  int ascent_ = 0, descent_ = 0;
  std::unordered_map<char32_t, AtlasGlyph> cache_;
};

}  // namespace

// `files` caches each family name's resolved file, and `faces` caches each name, pixel height and
// bold as one shared face.
struct FreeTypeFonts::Impl {
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  std::map<std::string, FontFile> files;
  std::map<std::tuple<std::string, int, bool>, std::shared_ptr<FontFace>> faces;

  // The pattern asks for the family in Japanese, and substitution applies the alias rules. A name
  // that finds nothing throws and is not cached, so the next call searches again.
  FontFile Resolve(const std::string& name) {
    if (auto it = files.find(name); it != files.end()) return it->second;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FontFile chosen;
    FcResult result;
    // The sorted list puts the best match first; take the first that really has Japanese glyphs.
    if (FcFontSet* set = FcFontSort(config, pattern, FcTrue, nullptr, &result)) {
      for (int i = 0; i < set->nfont && chosen.path.empty(); ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (!Covers(set->fonts[i]) || FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        // A match without an index keeps face 0.
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        chosen = {reinterpret_cast<const char*>(file), index};
      }
      FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    if (chosen.path.empty())
      throw std::runtime_error("no installed font has Japanese glyphs for \"" + name +
                               "\"; install fonts-ipafont-gothic");
    return files[name] = chosen;
  }
};

// The alias rules must be loaded before the first Resolve, or the desktop names would not reach
// the Japanese families. Resolving the fixed-pitch gothic here makes a missing font throw at
// start-up.
FreeTypeFonts::FreeTypeFonts() : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->library)) throw std::runtime_error("cannot start FreeType");
  impl_->config = FcInitLoadConfigAndFonts();
  if (!impl_->config) throw std::runtime_error("cannot load the fontconfig configuration");
  FcConfigParseAndLoadFromMemory(impl_->config, reinterpret_cast<const FcChar8*>(kAliasRules), FcFalse);
  impl_->Resolve("ＭＳ ゴシック");  // fail now, with a clear message, rather than mid-story
}

// The cached faces are dropped before the library they were opened from is shut down.
FreeTypeFonts::~FreeTypeFonts() {
  impl_->faces.clear();
  if (impl_->config) FcConfigDestroy(impl_->config);
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

// Uses a fresh configuration without the alias rules. It lists every installed font by character
// set only, and stops at the first one that covers the probe characters.
bool FreeTypeFonts::JapaneseFontInstalled() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
  FcFontSet* fonts = FcFontList(config, pattern, objects);
  bool found = false;
  for (int i = 0; fonts && i < fonts->nfont && !found; ++i) found = Covers(fonts->fonts[i]);
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

std::string FreeTypeFonts::ResolveFile(const std::string& name) { return impl_->Resolve(name).path; }

// The same shared face is returned for a repeated key. An unresolvable name or an unopenable file
// throws, and nothing is cached.
std::shared_ptr<FontFace> FreeTypeFonts::Face(const std::string& name, int pixelHeight, bool bold) {
  auto key = std::make_tuple(name, pixelHeight, bold);
  if (auto it = impl_->faces.find(key); it != impl_->faces.end()) return it->second;
  auto face = std::make_shared<FreeTypeFace>(impl_->library, impl_->Resolve(name), pixelHeight, bold);
  impl_->faces[key] = face;
  return face;
}

}  // namespace platform
