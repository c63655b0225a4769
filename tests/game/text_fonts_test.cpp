// The lines drawn on pictures fit the 150-pixel picture in the real fonts the
// desktop draws them in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/scene_text.h"
#include "platform/font.h"
#include "platform/sdl/freetype_fonts.h"
#include "platform/utf8.h"

using namespace text;

TEST(StoryText, DrawnLinesFitThePictureInTheirFonts) {
  if (!platform::FreeTypeFonts::JapaneseFontInstalled()) GTEST_SKIP() << "no font with Japanese glyphs is installed";
  const auto fonts = std::make_unique<platform::FreeTypeFonts>();
  struct Drawn {
    std::string text;
    int x;
    const char* font;
    int points;
  };
  const char* fresh = "ＭＳ Ｐゴシック";  // the prologue draws right after each load
  const char* scene = "ＭＳ ゴシック";    // the count-up draws on the previous press's picture
  const std::vector<Drawn> drawn{
      {std::string(kOnceUponATime.body), 0, fresh, 9},  {std::string(kAlwaysFighting1.body), 0, fresh, 9},
      {std::string(kAlwaysFighting2.body), 0, fresh, 9}, {std::string(kScorchedCity.body), 0, fresh, 9},
      {std::string(kDoll1.body), 0, fresh, 9},          {std::string(kDoll2.body), 30, fresh, 9},
      {std::string(kFriend.body), 0, fresh, 9},         {std::string(kHeFought1.body), 0, fresh, 9},
      {std::string(kHeFought2.body), 30, fresh, 9},     {std::string(kSinceThen.body), 0, scene, 8},
      {"31年後", 20, scene, 8},                          {"1000000000年後", 20, scene, 8},
  };
  for (const Drawn& d : drawn) {
    auto face = fonts->Face(d.font, platform::PointsToPixels(d.points), false);
    const int width = face->Measure(platform::Utf8ToUtf32(d.text));
    EXPECT_LE(d.x + width, 150) << d.text << " is " << width << " pixels wide";
  }
}
