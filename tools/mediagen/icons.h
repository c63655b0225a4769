// The program's icon: the title's hero, head and shoulders, under the title's
// night sky. It is drawn once at 16 x 16 and enlarged by whole pixels for every
// size the desktop asks for, so each size is the same pixel art, only bigger.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mediagen {

// A picture of palette indices (see Palette()), top row first.
struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t Get(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

constexpr int kIconArtSize = 16;
// What desktops look for in the hicolor theme, from menus to application grids.
constexpr std::array<int, 8> kIconSizes = {16, 32, 48, 64, 128, 192, 256, 512};
// The window's own icon: big enough for a task switcher; the window manager
// shrinks it for the title bar.
constexpr int kWindowIconSize = 64;

// The icon as drawn, kIconArtSize square.
IndexedImage IconArt();
// `image` enlarged `factor` times, each pixel a factor x factor block.
IndexedImage Enlarged(const IndexedImage& image, int factor);

// An 8-bit palette PNG with the game's palette; no time stamp, so the same
// picture gives the same bytes.
std::vector<std::uint8_t> EncodePng(const IndexedImage& image);

}  // namespace mediagen
