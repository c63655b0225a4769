// The end of the universe: the last fused galaxy clusters, the unseen giant
// black hole, the start of the great contraction and the last people's
// artificial star system.
#include <array>
#include <cmath>

#include "backdrops.h"
#include "scenes.h"
#include "sprites.h"

namespace mediagen {

namespace {

constexpr double kPi = 3.14159265358979323846;

const std::vector<std::uint8_t> kVioletCluster = {kDeepPurple, kPurple, kMagenta, kPink, kCream, kWhite};
const std::vector<std::uint8_t> kBlueCluster = {kNight, kDeepBlue, kBlue, kSkyBlue, kIce, kWhite};
const std::vector<std::uint8_t> kGoldCluster = {kDarkBrown, kBrown, kOrange, kYellow, kCream, kWhite};

void EmptySpace(Canvas& c, std::uint32_t seed) {
  SpaceBackdrop(c, seed, {kBlack, kNight, kBlack}, 25);
}

// The two travellers on a drifting rock, small in the corner.
void TravellersOnRock(Canvas& c, int x, int y) {
  c.FillEllipse(x + 14, y + 29, 20, 6, kDarkBrown);
  c.FillEllipse(x + 14, y + 27, 18, 3, kBrown);
  for (int i = 0; i < 6; ++i) c.Set(x + 2 + i * 5, y + 31 + (i % 2), kTan);
  DrawSprite(c, HeroStanding(), x, y);
  DrawSprite(c, RodiStanding(), x + 16, y + 11);
}

Canvas LastStars() {  // uni1
  Canvas c;
  EmptySpace(c, 201);
  GalaxyCluster(c, 202, 102, 34, 22, kVioletCluster);
  GalaxyCluster(c, 203, 34, 22, 10, kBlueCluster);
  GalaxyCluster(c, 204, 136, 80, 8, kGoldCluster);
  GalaxyCluster(c, 205, 70, 70, 5, kBlueCluster);
  TravellersOnRock(c, 12, 60);
  return c;
}

Canvas FusedCluster() {  // uni2: one of them, close
  Canvas c;
  EmptySpace(c, 211);
  Nebula(c, 212, 75, 50, 80, 46, {kNight, kDeepPurple}, 30);
  GalaxyCluster(c, 213, 75, 50, 34, kVioletCluster);
  SpiralGalaxy(c, 214, 50, 40, 18, 1.0, 0.5, 2, kBlueCluster);
  SpiralGalaxy(c, 215, 104, 62, 16, 2.5, 0.6, 2, kGoldCluster);
  c.Glow(75, 50, 10, 8, {kPink, kCream, kWhite});
  return c;
}

Canvas TimeRushing() {  // uni3: the two crossing space faster than light
  Canvas c;
  SpaceBackdrop(c, 221, {kBlack, kNight, kDeepBlue, kNight, kBlack}, 0);
  XorShift rng(222);
  for (int i = 0; i < 70; ++i) {
    const int y = rng.Below(Canvas::kHeight), x = rng.Below(Canvas::kWidth + 40) - 20;
    const int len = 6 + rng.Below(30);
    // Light ahead shifts to blue, light behind to red.
    const std::uint8_t tail = x < 75 ? kDeepRed : kDeepBlue, head = x < 75 ? kRed : kIce;
    c.Line(x - len, y, x, y, tail);
    c.Line(x - len / 3, y, x, y, head);
  }
  // rodi rides on the hero's back.
  DrawSprite(c, RodiStanding(), 52, 22, false, 2);
  DrawSprite(c, HeroFlying(), 39, 50, false, 2);
  return c;
}

Canvas UnseenGiant() {  // uni4: the black hole at the centre, seen by what it bends
  Canvas c;
  EmptySpace(c, 231);
  c.StarField(232, 120, {kSlate, kGrey, kSilver});
  GalaxyCluster(c, 233, 20, 20, 8, kBlueCluster);
  GalaxyCluster(c, 234, 130, 78, 9, kVioletCluster);
  // Lensed arcs: background light smeared around the hole.
  XorShift rng(235);
  for (int i = 0; i < 16; ++i) {
    const double r = 30 + rng.Unit() * 14, a = rng.Unit() * 2 * kPi, len = 0.3 + rng.Unit() * 0.6;
    EllipseArc(c, 75, 50, r * 1.15, r, 0, a, a + len, rng.Below(3) == 0 ? kIce : kBlue);
  }
  c.Glow(75, 50, 34, 31, {kNight, kDeepBlue, kBlue});
  EllipseArc(c, 75, 50, 30, 27, 0, 0, 2 * kPi, kIce);
  EllipseArc(c, 75, 50, 31, 28, 0, 0, 2 * kPi, kSkyBlue);
  c.FillEllipse(75, 50, 29, 26, kBlack);
  return c;
}

Canvas CrunchBegins() {  // uni5: everything starts falling inwards
  Canvas c;
  SpaceBackdrop(c, 241, {kDeepRed, kDeepPurple, kNight, kDeepPurple, kDeepRed}, 20);
  // Clusters drawn out into spiralling arcs that fall towards the middle.
  XorShift rng(242);
  for (int i = 0; i < 28; ++i) {
    const double r0 = 20 + rng.Unit() * 70, a = rng.Unit() * 2 * kPi;
    const std::uint8_t col = std::array<std::uint8_t, 4>{kMagenta, kPink, kOrange, kCream}[rng.Below(4)];
    for (double t = 0; t < 1; t += 0.01) {
      const double r = r0 * (1 - 0.5 * t), th = a + t * 1.2;
      c.Set(static_cast<int>(75 + std::cos(th) * r * 1.3), static_cast<int>(50 + std::sin(th) * r * 0.8), col);
    }
  }
  RadialStreaks(c, 243, 75, 50, 90, 14, 95, 0.0, {kRed, kOrange, kPink});
  c.Glow(75, 50, 22, 16, {kDeepRed, kRed, kOrange, kYellow, kWhite});
  return c;
}

Canvas ArtificialSuns() {  // uni6: the last people's star system
  Canvas c;
  SpaceBackdrop(c, 251, {kDeepRed, kNight, kBlack, kNight, kDeepRed}, 40);
  const double cx = 75, cy = 48;
  // Orbits behind the star, the star, then the near halves of the orbits.
  const double tilts[] = {0.25, -0.4, 1.1};
  for (double t : tilts) EllipseArc(c, cx, cy, 56, 16, t, kPi, 2 * kPi, kSlate);
  c.Glow(cx, cy, 20, 20, {kDeepBlue, kBlue, kSkyBlue, kIce, kWhite});
  // The lattice shell around the sun.
  for (int k = 0; k < 4; ++k) EllipseArc(c, cx, cy, 12, 12 * std::cos(k * 0.4), 0, 0, 2 * kPi, kGold);
  EllipseArc(c, cx, cy, 12, 12, 0, 0, 2 * kPi, kGold);
  for (double t : tilts) EllipseArc(c, cx, cy, 56, 16, t, 0, kPi, kSilver);
  // Habitat rings riding the orbits, with lit windows.
  const double at[][2] = {{0.25, 0.9}, {-0.4, 2.2}, {1.1, 0.3}, {0.25, 3.9}};
  for (const auto& h : at) {
    const double ex = std::cos(h[1]) * 56, ey = std::sin(h[1]) * 16;
    const int x = static_cast<int>(cx + ex * std::cos(h[0]) - ey * std::sin(h[0]));
    const int y = static_cast<int>(cy + ex * std::sin(h[0]) + ey * std::cos(h[0]));
    c.FillEllipse(x, y, 5, 3, kSteel);
    c.FillEllipse(x, y, 3, 1.5, kSteelDark);
    c.Set(x - 4, y, kYellow);
    c.Set(x + 4, y, kYellow);
    c.Set(x, y - 2, kYellow);
  }
  Sparkle(c, 75, 48, 9, kWhite, kIce);
  return c;
}

}  // namespace

Canvas UniversePicture(int n) {
  switch (n) {
    case 1: return LastStars();
    case 2: return FusedCluster();
    case 3: return TimeRushing();
    case 4: return UnseenGiant();
    case 5: return CrunchBegins();
    default: return ArtificialSuns();
  }
}

}  // namespace mediagen
