#include "icons.h"

#include <png.h>

#include <array>
#include <stdexcept>
#include <string>

#include "backdrops.h"
#include "canvas.h"
#include "media.h"
#include "sprites.h"

namespace mediagen {

IndexedImage IconArt() {
  // Drawn in the top-left corner of a scene-sized canvas, with the scenes' own
  // primitives, then cut out.
  Canvas c;
  c.VerticalGradient(0, kIconArtSize, {kNight, kDeepBlue, kDeepPurple});
  Sparkle(c, 14, 2, 1, kWhite, kSkyBlue);
  c.Set(1, 4, kSilver);
  c.Set(14, 9, kGrey);
  // The hero as he stands on the title, his head one pixel below the top; the
  // sprite is as wide as the icon, and its legs fall outside.
  DrawSprite(c, HeroStanding(), 0, 1);

  IndexedImage icon{kIconArtSize, kIconArtSize, {}};
  for (int y = 0; y < kIconArtSize; ++y)
    for (int x = 0; x < kIconArtSize; ++x) icon.pixels.push_back(c.Get(x, y));
  return icon;
}

IndexedImage Enlarged(const IndexedImage& image, int factor) {
  IndexedImage out{image.width * factor, image.height * factor, {}};
  out.pixels.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.pixels.push_back(image.Get(x / factor, y / factor));
  return out;
}

std::vector<std::uint8_t> EncodePng(const IndexedImage& image) {
  std::array<png_color, kPaletteSize> palette;
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = {Palette()[i].r, Palette()[i].g, Palette()[i].b};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = static_cast<png_uint_32>(palette.size());
  // The first call only measures.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, palette.data()))
    throw std::runtime_error(std::string("cannot encode a PNG: ") + png.message);
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, palette.data()))
    throw std::runtime_error(std::string("cannot encode a PNG: ") + png.message);
  out.resize(size);
  return out;
}

std::vector<MediaFile> GenerateIcons() {
  const IndexedImage art = IconArt();
  std::vector<MediaFile> files;
  const IndexedImage window = Enlarged(art, kWindowIconSize / kIconArtSize);
  files.push_back({"icon.bmp", EncodeBmp(window.width, window.height, window.pixels.data())});
  for (int size : kIconSizes) {
    const std::string n = std::to_string(size);
    files.push_back({"icons/hicolor/" + n + "x" + n + "/apps/orvan4.png", EncodePng(Enlarged(art, size / kIconArtSize))});
  }
  return files;
}

}  // namespace mediagen
