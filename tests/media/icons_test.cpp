// The program's icons as the desktop and the game read them: every size is the
// one 16-pixel drawing enlarged by whole pixels, in the game's colours, and the
// window's icon is the same picture, readable by the game's own BMP loader.
#include <gtest/gtest.h>

#include <png.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "canvas.h"
#include "icons.h"
#include "media.h"
#include "platform/bmp_file.h"
#include "platform/canvas.h"
#include "sprites.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::map<std::string, Bytes> IconFiles() {
  std::map<std::string, Bytes> files;
  for (auto& f : mediagen::GenerateIcons()) files[f.path] = std::move(f.bytes);
  return files;
}

platform::Color ArtColour(const mediagen::IndexedImage& art, int x, int y) {
  const mediagen::Rgb c = mediagen::Palette()[art.Get(x, y)];
  return (platform::Color{c.r} << 16) | (platform::Color{c.g} << 8) | c.b;
}

// Decodes with libpng as an icon theme's reader would, into 0xRRGGBB pixels.
platform::Bitmap DecodePng(const Bytes& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    ADD_FAILURE() << "not a PNG: " << image.message;
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode: " << image.message;
    return {};
  }
  platform::Bitmap out(static_cast<int>(image.width), static_cast<int>(image.height));
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 3];
      out.SetPixel(x, y, (platform::Color{p[0]} << 16) | (platform::Color{p[1]} << 8) | p[2]);
    }
  return out;
}

// Every pixel of `picture` is the art's pixel under it, the art stretched to its size.
void ExpectArtEnlarged(const platform::Bitmap& picture, int size, const std::string& name) {
  const mediagen::IndexedImage art = mediagen::IconArt();
  ASSERT_EQ(picture.Width(), size) << name;
  ASSERT_EQ(picture.Height(), size) << name;
  int wrong = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (picture.Pixel(x, y) != ArtColour(art, x * art.width / size, y * art.height / size)) ++wrong;
  EXPECT_EQ(wrong, 0) << name << ": pixels that are not the art's, enlarged";
}

TEST(Icons, AreTheWindowsAndOneForEveryThemeSize) {
  std::set<std::string> expected = {"icon.bmp"};
  for (int size : {16, 32, 48, 64, 128, 192, 256, 512})
    expected.insert("icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/orvan4.png");
  std::set<std::string> actual;
  for (const auto& [path, bytes] : IconFiles()) actual.insert(path);
  EXPECT_EQ(actual, expected);
  EXPECT_TRUE(IconFiles() == IconFiles()) << "the same bytes on every run";
}

class ThemeIcon : public ::testing::TestWithParam<int> {};

TEST_P(ThemeIcon, IsTheArtEnlargedByWholePixels) {
  const std::string n = std::to_string(GetParam());
  const std::string path = "icons/hicolor/" + n + "x" + n + "/apps/orvan4.png";
  const auto files = IconFiles();
  ASSERT_TRUE(files.count(path)) << path;
  ExpectArtEnlarged(DecodePng(files.at(path)), GetParam(), path);
}

INSTANTIATE_TEST_SUITE_P(Hicolor, ThemeIcon, ::testing::ValuesIn(mediagen::kIconSizes),
                         [](const auto& info) { return "Size" + std::to_string(info.param); });

TEST(Icons, WindowIconIsTheSamePictureThroughTheGamesLoader) {
  const auto files = IconFiles();
  ASSERT_TRUE(files.count("icon.bmp"));
  ExpectArtEnlarged(platform::DecodeBmp(files.at("icon.bmp"), "icon.bmp"), mediagen::kWindowIconSize, "icon.bmp");
}

// The art is the hero of the title, drawn from his sprite: somewhere in the
// icon every visible pixel of the sprite is his, and he fills most of it.
TEST(Icons, ShowTheTitlesHero) {
  const mediagen::IndexedImage art = mediagen::IconArt();
  const mediagen::Sprite& hero = mediagen::HeroStanding();
  int best = 0;
  for (int top = -hero.Height(); top < art.height; ++top)
    for (int left = -hero.Width(); left < art.width; ++left) {
      // The sprite alone, on a colour it does not use, to tell its pixels apart.
      mediagen::Canvas alone(mediagen::kGreen);
      mediagen::DrawSprite(alone, hero, left + 20, top + 40);
      int covered = 0;
      bool same = true;
      for (int y = 0; y < art.height && same; ++y)
        for (int x = 0; x < art.width && same; ++x) {
          const std::uint8_t c = alone.Get(x + 20, y + 40);
          if (c == mediagen::kGreen) continue;
          same = c == art.Get(x, y);
          ++covered;
        }
      if (same && covered > best) best = covered;
    }
  EXPECT_GE(best, art.width * art.height / 2) << "pixels of the hero's sprite found in the icon";
}

}  // namespace
