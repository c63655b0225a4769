// After the blast: white emptiness, darkness returning, a seed of light
// gathering and igniting, and the two watching a new star rise.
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

// The pair adrift, in silhouette, slowly sinking to the lower left.
void Drifters(Canvas& c, double t, std::uint8_t colour) {
  const int x = 26 - static_cast<int>(t * 10), y = 60 + static_cast<int>(t * 6);
  DrawSilhouette(c, HeroStanding(), x, y, colour);
  DrawSilhouette(c, RodiStanding(), x + 17, y + 13, colour);
}

Canvas WhiteSilence() {  // end1
  Canvas c;
  SpaceBackdrop(c, 511, {kWhite, kWhite, kIce, kSkyBlue}, 0);
  XorShift rng(512);
  for (int i = 0; i < 50; ++i) c.Set(rng.Below(150), rng.Below(100), kSteelLight);
  Drifters(c, 0, kSteelLight);
  return c;
}

Canvas DarknessReturns(int step) {  // end2..end5, step 0..3
  const std::vector<std::uint8_t> skies[] = {
      {kWhite, kIce, kSkyBlue}, {kIce, kSkyBlue, kBlue}, {kSkyBlue, kBlue, kDeepBlue},
      {kDeepBlue, kNight, kBlack}};
  const std::uint8_t dust[] = {kSkyBlue, kIce, kIce, kSkyBlue};
  const std::uint8_t figures[] = {kSteelLight, kSteel, kSteelDark, kNight};
  Canvas c;
  const double t = step / 3.0;
  c.VerticalGradient(0, Canvas::kHeight, skies[step]);
  GatheringDust(c, t, dust[step]);
  if (step >= 2) c.Glow(kSeedX, kSeedY, 3 + step * 2, 3 + step * 2, {kBlue, kSkyBlue, kIce, kWhite});
  Drifters(c, t, figures[step]);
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
  Drifters(c, 1.0, stage == 2 ? kSteelDark : kNight);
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
