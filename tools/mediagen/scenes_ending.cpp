// After the blast: white emptiness, darkness returning, a seed of light
// gathering and igniting, and the two watching a new star rise.
#include <algorithm>
#include <cmath>

#include "backdrops.h"
#include "scenes.h"
#include "sprites.h"

namespace mediagen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSeedX = 84, kSeedY = 42;

// Dust drifting in from everywhere towards the seed; `gather` 0..1.
void GatheringDust(Canvas& c, double gather, std::uint8_t colour) {
  XorShift rng(501);
  for (int i = 0; i < 160; ++i) {
    const double a = rng.Unit() * 2 * kPi, r = 20 + rng.Unit() * 90;
    const double rr = r * (1 - 0.85 * gather), aa = a + gather * 1.6 * (40 / r);
    const int x = static_cast<int>(kSeedX + std::cos(aa) * rr * 1.3);
    const int y = static_cast<int>(kSeedY + std::sin(aa) * rr * 0.8);
    c.Set(x, y, colour);
    if (gather > 0.3 && i % 3 == 0) c.Set(x - 1, y, colour);  // dust smears as it speeds up
  }
}

// The pair adrift, in silhouette, slowly sinking to the lower left; the
// light of the seed catches their right edges.
void Drifters(Canvas& c, double t, std::uint8_t colour, std::uint8_t rim = kGrey) {
  const int x = 26 - static_cast<int>(t * 10), y = 60 + static_cast<int>(t * 6);
  Canvas shape(kPaletteSize - 1);
  DrawSilhouette(shape, HeroStanding(), x, y, colour);
  DrawSilhouette(shape, RodiStanding(), x + 17, y + 13, colour);
  for (int py = 0; py < Canvas::kHeight; ++py)
    for (int px = 0; px < Canvas::kWidth; ++px) {
      if (shape.Get(px, py) == kPaletteSize - 1) continue;
      const bool edge = shape.Get(px + 1, py) == kPaletteSize - 1 || px + 1 >= Canvas::kWidth;
      c.Set(px, py, edge ? rim : colour);
    }
}

Canvas WhiteSilence() {  // end1
  Canvas c;
  SpaceBackdrop(c, 511, {kWhite, kWhite, kIce, kSkyBlue}, 0);
  XorShift rng(512);
  for (int i = 0; i < 50; ++i) c.Set(rng.Below(150), rng.Below(100), i % 5 ? kSteelLight : kSkyBlue);
  Drifters(c, 0, kSteelLight, kSilver);
  return c;
}

Canvas DarknessReturns(int step) {  // end2..end5, step 0..3
  const std::uint8_t dust[] = {kSkyBlue, kIce, kIce, kSkyBlue};
  const std::uint8_t figures[] = {kSteelLight, kSteel, kSteelDark, kNight};
  const std::uint8_t rims[] = {kSilver, kSteelLight, kSteel, kSkyBlue};
  Canvas c;
  const double t = step / 3.0;
  // The light shrinks towards the seed as darkness closes in from the edges.
  const std::uint8_t ramp[] = {kBlack, kNight, kDeepBlue, kBlue, kSkyBlue, kIce, kWhite};
  // Near white each step of the palette is a large step in brightness, so
  // the light recedes slowly at first.
  const double reaches[] = {1.3, 1.16, 0.94, 0.62};
  const double reach = reaches[step];
  for (int y = 0; y < Canvas::kHeight; ++y)
    for (int x = 0; x < Canvas::kWidth; ++x) {
      const double dx = (x - kSeedX) / 100.0, dy = (y - kSeedY) / 65.0;
      const double light = std::clamp((reach - std::sqrt(dx * dx + dy * dy)) / 1.2, 0.0, 1.0) * 6;
      const int i = std::min(static_cast<int>(light), 5);
      c.Set(x, y, Canvas::DitherOn(x, y, static_cast<int>((light - i) * 16)) ? ramp[i + 1] : ramp[i]);
    }
  GatheringDust(c, t, dust[step]);
  if (step >= 2) c.Glow(kSeedX, kSeedY, 3 + step * 2, 3 + step * 2, {kBlue, kSkyBlue, kIce, kWhite});
  Drifters(c, t, figures[step], rims[step]);
  return c;
}

Canvas Ignition(int stage) {  // end6, end6a, end7: stage 0..2
  Canvas c;
  SpaceBackdrop(c, 521, {kBlack, kNight, kBlack}, 20 + stage * 30);
  const double r = 10 + stage * 8;
  if (stage < 2) {
    // A ring of light racing outwards.
    EllipseArc(c, kSeedX, kSeedY, r * 2.6, r * 2.0, 0, 0, 2 * kPi, kIce);
    EllipseArc(c, kSeedX, kSeedY, r * 2.6 - 1, r * 2.0 - 1, 0, 0, 2 * kPi, kSkyBlue);
  } else {
    SpiralGalaxy(c, 522, 30, 22, 10, 0.5, 0.5, 2, {kDeepPurple, kPurple, kPink, kCream});
    SpiralGalaxy(c, 523, 128, 78, 8, 2.0, 0.6, 2, {kDeepBlue, kBlue, kSkyBlue, kIce});
  }
  c.Glow(kSeedX, kSeedY, r * 1.6, r * 1.4, {kDeepBlue, kBlue, kSkyBlue, kIce, kWhite});
  Sparkle(c, static_cast<int>(kSeedX), static_cast<int>(kSeedY), static_cast<int>(r * 1.5), kWhite, kIce);
  Drifters(c, 1.0, stage == 2 ? kSteelDark : kNight, kSkyBlue);
  return c;
}

Canvas NewDawn() {  // end8: the two watching a young star rise
  Canvas c;
  c.VerticalGradient(0, 80, {kNight, kDeepPurple, kPurple, kMagenta, kPink, kOrange});
  c.StarField(531, 60, {kSlate, kGrey, kSilver, kWhite});
  c.FillRect(0, 0, 0, 0, kBlack);
  c.Glow(96, 78, 40, 24, {kPink, kOrange, kYellow, kCream, kWhite});
  Sparkle(c, 96, 70, 12, kWhite, kCream);
  // A small world in the foreground, its rim lit by the dawn.
  c.FillEllipse(75, 118, 110, 42, kDeepPurple);
  c.FillEllipse(75, 120, 110, 42, kNight);
  EllipseArc(c, 75, 118, 110, 42, 0, kPi * 1.1, kPi * 1.9, kPink);
  DrawSprite(c, HeroStanding(), 38, 56);
  DrawSprite(c, RodiStanding(), 55, 68);
  return c;
}

}  // namespace

Canvas EndingPicture(int n, bool variant) {
  if (n <= 1) return WhiteSilence();
  if (n <= 5) return DarknessReturns(n - 2);
  if (n == 6) return Ignition(variant ? 1 : 0);
  if (n == 7) return Ignition(2);
  return NewDawn();
}

}  // namespace mediagen
