// The hero's dive into the heart of the contracting universe, and his
// arrival at its innermost centre. The dive frames are shown 50 ms apart, so
// every quantity in them is a smooth function of the frame's time t.
#include <algorithm>
#include <cmath>

#include "backdrops.h"
#include "scenes.h"
#include "sprites.h"

namespace mediagen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCentreX = 75, kCentreY = 50;

// A swirling funnel of light turned by `spin` radians; `glow` widens its
// bright heart.
void Vortex(Canvas& c, double spin, double glow) {
  SpaceBackdrop(c, 301, {kBlack, kNight, kDeepBlue, kNight, kBlack}, 60);
  const std::uint8_t ringColours[] = {kDeepPurple, kDeepBlue, kBlue, kPurple, kSkyBlue, kIce};
  for (int i = 0; i < 6; ++i) {
    const double r = 90 - i * 14;
    c.Glow(kCentreX, kCentreY, r * 1.3, r * 0.9, {ringColours[i]});
  }
  // Spiral arms wound around the funnel.
  for (int arm = 0; arm < 5; ++arm)
    for (double th = 0; th < 9; th += 0.01) {
      const double r = 110 * std::exp(-0.38 * th);
      const double a = th + spin + arm * 2 * kPi / 5;
      const std::uint8_t col = r > 40 ? kBlue : r > 18 ? kSkyBlue : kIce;
      c.Set(static_cast<int>(kCentreX + std::cos(a) * r * 1.3),
            static_cast<int>(kCentreY + std::sin(a) * r * 0.9), col);
    }
  c.Glow(kCentreX, kCentreY, 10 + glow, 7 + glow * 0.7, {kSkyBlue, kIce, kWhite});
}

double Smooth(double t) { return t * t * (3 - 2 * t); }

// Both walls of the collapsing universe bear in from the sides.
void WallsFromBothSides(Canvas& c, double leftFace, double rightFace, double phase) {
  CrushingWall(c, rightFace, phase);
  Canvas mirrored(kPaletteSize - 1);
  CrushingWall(mirrored, Canvas::kWidth - leftFace, phase + 0.37);
  for (int y = 0; y < Canvas::kHeight; ++y)
    for (int x = 0; x < Canvas::kWidth; ++x) {
      const std::uint8_t p = mirrored.Get(Canvas::kWidth - 1 - x, y);
      if (p != kPaletteSize - 1) c.Set(x, y, p);
    }
}

}  // namespace

Canvas DiveFrame(int frame) {
  const double t = std::clamp(frame / double(kDiveFrames - 1), 0.0, 1.0);
  Canvas c;
  Vortex(c, t * 2.4, t * t * 14);
  RadialStreaks(c, 302, kCentreX, kCentreY, 70, 8, 110, t * 0.9, {kIce, kWhite, kSkyBlue});
  // rodi stays behind in the first frames, falling away in the corner.
  if (frame <= 2) {
    const double s = 2.0 - frame * 0.6;
    DrawSpriteScaled(c, RodiStanding(), 18 - frame * 6, 80 + frame * 8, s);
  }
  // The hero shoots from the lower left into the heart of the funnel,
  // shrinking as he goes.
  const double e = Smooth(t);
  const double x = 36 + (kCentreX - 36) * e, y = 76 + (kCentreY - 76) * e;
  const double scale = 2.0 * std::pow(0.06, e);
  if (frame < kDiveFrames - 1) {
    DrawSpriteScaled(c, HeroFlying(), x, y, scale);
  } else {
    // Last frame: swallowed by the light, only a spark is left.
    c.Glow(kCentreX, kCentreY, 24, 18, {kIce, kWhite});
    Sparkle(c, static_cast<int>(kCentreX), static_cast<int>(kCentreY), 7, kWhite, kCrimson);
  }
  return c;
}

Canvas DiveCloseUp() {
  Canvas c;
  Vortex(c, 3.1, 20);
  RadialStreaks(c, 311, 130, 50, 110, 10, 160, 0.5, {kIce, kWhite, kSkyBlue});
  c.Glow(118, 50, 40, 34, {kSkyBlue, kIce, kWhite});
  DrawSprite(c, HeroFlying(), 12, 36, false, 3);
  return c;
}

Canvas CentrePicture(int n) {
  Canvas c;
  // A pale, blinding void; the walls of the universe close in from the sides.
  SpaceBackdrop(c, 321, {kSkyBlue, kIce, kWhite, kIce, kSkyBlue}, 0);
  const double closing = n / 2.0;
  const double left = 12 + closing * 30, right = 138 - closing * 30;
  RadialStreaks(c, 322 + static_cast<std::uint32_t>(n), kCentreX, kCentreY, 40, 6, 80, n * 0.3,
                {kSkyBlue, kBlue});
  WallsFromBothSides(c, left, right, n * 0.4);
  switch (n) {
    case 0:
      DrawSpriteScaled(c, HeroFlying(), kCentreX, 40, 0.6);
      break;
    case 1:
      c.FillEllipse(kCentreX, 80, 14, 3, kSkyBlue);
      DrawSprite(c, HeroStanding(), 67, 53);
      break;
    default:
      c.FillEllipse(kCentreX + 2, 80, 14, 3, kSkyBlue);
      DrawSprite(c, HeroPushing(), 62, 54);
      break;
  }
  return c;
}

}  // namespace mediagen
