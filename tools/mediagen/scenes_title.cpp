// Title pictures. The game animates them by stretching and mirroring
// horizontal bands about the middle row, so everything is built around the
// centre line.
#include <vector>

#include "backdrops.h"
#include "scenes.h"
#include "sprites.h"

namespace mediagen {

namespace {

const std::vector<Glyph> kTitle = {Glyph::O, Glyph::Ru, Glyph::Vu, Glyph::SmallA, Glyph::N,
                                   Glyph::Four};
constexpr int kTextScale = 2;
constexpr int kTextTop = 38;

void DrawTitleLettering(Canvas& c, const std::vector<std::uint8_t>& ramp, std::uint8_t outline,
                        std::uint8_t shadow) {
  const int w = TitleTextWidth(kTitle, kTextScale);
  const int x = (Canvas::kWidth - w) / 2;
  DrawTitleText(c, kTitle, x + 2, kTextTop + 2, kTextScale, {shadow}, shadow);
  DrawTitleText(c, kTitle, x, kTextTop, kTextScale, ramp, outline);
}

// A thin horizontal flare through the middle, brightest at the centre.
void Flare(Canvas& c, int y, std::uint8_t bright, std::uint8_t dim) {
  for (int x = 0; x < Canvas::kWidth; ++x) {
    const int d = x < 75 ? 75 - x : x - 75;
    const int level = 16 - d / 5;
    if (level <= 0) continue;
    c.DitherSet(x, y, d < 30 ? bright : dim, level);
  }
}

}  // namespace

Canvas TitlePicture(bool special) {
  Canvas c;
  if (!special) {
    SpaceBackdrop(c, 11, {kBlack, kNight, kDeepBlue, kDeepPurple, kDeepBlue, kNight, kBlack}, 140);
    SpiralGalaxy(c, 12, 75, 50, 70, 0.4, 0.32, 2, {kDeepPurple, kPurple, kBlue, kSkyBlue, kIce, kWhite});
    c.Glow(75, 50, 40, 10, {kDeepPurple, kPurple, kMagenta, kPink});
    Flare(c, 61, kIce, kSkyBlue);
    DrawTitleLettering(c, {kWhite, kCream, kYellow, kOrange, kRed}, kDeepRed, kBlack);
    // The two travellers on a drifting rock below the title.
    c.FillEllipse(75, 92, 22, 5, kDarkBrown);
    c.FillEllipse(75, 90, 20, 3, kBrown);
    DrawSprite(c, HeroStanding(), 62, 63);
    DrawSprite(c, RodiStanding(), 79, 74);
    // And a sparkle far above, mirrored by the wipe into a pair.
    Sparkle(c, 75, 14, 5, kWhite, kIce);
  } else {
    SpaceBackdrop(c, 21, {kBlack, kDeepRed, kCrimson, kDeepRed, kBlack}, 90);
    // An eclipse behind the title: a dark disc with a golden corona.
    c.Glow(75, 48, 56, 44, {kDeepRed, kRed, kOrange, kYellow, kCream});
    c.Disc(75, 48, 31, kBlack);
    c.Ring(75, 48, 32, kCream);
    c.Ring(75, 48, 33, kYellow);
    Nebula(c, 23, 75, 48, 70, 14, {kDeepRed, kCrimson}, 16);
    DrawTitleLettering(c, {kWhite, kIce, kSkyBlue, kBlue}, kNight, kDeepRed);
    Flare(c, 62, kYellow, kOrange);
    DrawSprite(c, HeroStanding(), 14, 70);
    DrawSprite(c, RodiStanding(), 124, 81, true);
    for (int i = 0; i < 5; ++i) Sparkle(c, 20 + i * 28, 12 + (i % 2) * 8, 2 + i % 2, kWhite, kYellow);
  }
  return c;
}

}  // namespace mediagen
