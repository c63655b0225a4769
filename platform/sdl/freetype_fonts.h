// Real fonts: family names resolved through fontconfig (with our rules that map the
// Japanese desktop faces to installed Japanese gothic fonts) and glyphs rendered
// by FreeType in monochrome, crisp as on the original desktop.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/font.h"

namespace platform {

class FreeTypeFonts final : public FontEngine {
 public:
  FreeTypeFonts();  // throws std::runtime_error when no font with Japanese glyphs exists
  ~FreeTypeFonts() override;
  std::shared_ptr<FontFace> Face(const std::string& name, int pixelHeight, bool bold) override;
  // The font file chosen for a family name (for diagnostics and tests).
  std::string ResolveFile(const std::string& name);
  // Whether any installed font has the Japanese glyphs the game draws: without one
  // no FreeTypeFonts can be made.
  static bool JapaneseFontInstalled();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
