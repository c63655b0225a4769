// Deterministic stand-in glyphs, the headless backend's (and the page's when its
// glyph atlas is missing): every character is a solid block in its cell,
// full-width characters one em wide, the others half an em. Metrics are exact and
// the same everywhere, which is what tests and traces need.
#pragma once
#include <memory>

#include "platform/font.h"

namespace platform {

class BlockFonts final : public FontEngine {
 public:
  std::shared_ptr<FontFace> Face(const std::string& name, int pixelHeight, bool bold) override;
};

// True for characters drawn one em wide (CJK and full-width forms).
bool IsFullWidth(char32_t c);

}  // namespace platform
