// orvan_glyphatlas OUT [CATALOGUE.mo...]: renders every character the game can
// draw in every face it draws with, in the original and in every catalogue's
// language, through the real backend's fonts, and writes the glyph atlas that the
// web build draws its text from.
#include <fstream>
#include <iostream>

#include "game/drawable_text.h"
#include "platform/glyph_atlas.h"
#include "platform/message_catalogue.h"
#include "platform/sdl/freetype_fonts.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: orvan_glyphatlas OUT [CATALOGUE.mo...]\n";
    return 2;
  }
  try {
    std::vector<platform::MessageCatalogue> catalogues;
    for (int i = 2; i < argc; ++i) catalogues.push_back(platform::MessageCatalogue::Load(argv[i]));
    platform::FreeTypeFonts fonts;
    const std::u32string chars = DrawableText(catalogues);
    platform::GlyphAtlas atlas;
    for (const platform::FontSpec& face : DrawableFaces())
      atlas.faces.push_back(platform::CaptureFace(*fonts.Face(face.name, face.pixelHeight, face.bold), face.name,
                                                  face.pixelHeight, face.bold, chars));
    const std::vector<std::uint8_t> bytes = platform::WriteGlyphAtlas(atlas);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    std::cout << "orvan_glyphatlas: " << argv[1] << ": " << bytes.size() << " bytes, " << atlas.faces.size()
              << " faces of " << chars.size() << " characters\n";
  } catch (const std::exception& e) {
    std::cerr << "orvan_glyphatlas: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
