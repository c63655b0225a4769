// The fights at the centre: the hero (later with rodi) holding back the wall
// of the collapsing universe. Rest and push frames alternate every 30 ms, so
// a push moves the figures and the wall a few pixels and flashes at the hands.
#include <cmath>

#include "backdrops.h"
#include "scenes.h"
#include "sprites.h"

namespace mediagen {

namespace {

constexpr int kScale = 2;

void Void(Canvas& c, bool danger) {
  if (danger)
    SpaceBackdrop(c, 401, {kDeepRed, kDeepPurple, kNight, kDeepPurple, kDeepRed}, 30);
  else
    SpaceBackdrop(c, 401, {kNight, kDeepBlue, kBlue, kDeepBlue, kNight}, 30);
}

// Shock rings where the hands meet the wall.
void Impact(Canvas& c, int x, int y, int size) {
  for (int r = size; r > 0; r -= 3) {
    for (double a = -1.3; a <= 1.3; a += 0.05)
      c.Set(x - static_cast<int>(std::cos(a) * r), y + static_cast<int>(std::sin(a) * r * 1.4), kWhite);
  }
  Sparkle(c, x, y, size / 2 + 2, kWhite, kCream);
}

// Speed lines behind a figure to show the lunge.
void LungeLines(Canvas& c, int x, int top, int bottom) {
  for (int y = top; y < bottom; y += 5) c.Line(x - 16 - (y % 3) * 4, y, x - 4, y, kSkyBlue);
}

void HeroPushingAt(Canvas& c, int face, int top) {
  const Sprite& s = HeroPushing();
  c.Glow(face - 22, top + 26, 26, 30, {kDeepBlue, kBlue});
  DrawSprite(c, s, face - s.Width() * kScale, top, false, kScale);
}

void RodiPushingAt(Canvas& c, int face, int top) {
  const Sprite& s = RodiPushing();
  c.Glow(face - 14, top + 16, 16, 18, {kDarkBrown, kGold});
  DrawSprite(c, s, face - s.Width() * kScale, top, false, kScale);
}

Canvas Alone(int face, bool push) {
  Canvas c;
  Void(c, false);
  CrushingWall(c, face, push ? 0.3 : 0.0);
  if (push) LungeLines(c, face - 44, 26, 80);
  HeroPushingAt(c, face + 1, 22);
  if (push) Impact(c, face, 39, 10);
  return c;
}

Canvas Crushed(bool companion) {
  Canvas c;
  Void(c, true);
  const int face = 72;
  CrushingWall(c, face, 0.6);
  // Cracks of light running back from where he holds it.
  c.Line(face + 2, 54, face + 30, 40, kWhite);
  c.Line(face + 14, 47, face + 24, 60, kCream);
  const Sprite& s = HeroCrushed();
  DrawSprite(c, s, face - 17 * kScale, 100 - s.Height() * kScale - 2, false, kScale);
  if (companion) {
    // rodi flies in from the left, trailing golden light.
    for (int i = 0; i < 5; ++i) c.Line(0, 26 + i * 4, 14, 30 + i * 2, kGold);
    c.Glow(24, 34, 18, 20, {kDarkBrown, kGold, kYellow});
    DrawSprite(c, RodiStanding(), 12, 18, false, kScale);
  }
  return c;
}

// Together: the hero above, rodi below; `gain` is how far the wall has been
// pushed back, `push` marks a push frame.
Canvas Together(int face, bool push, bool brightening) {
  Canvas c;
  Void(c, false);
  if (brightening) c.Glow(40, 50, 60, 50, {kBlue, kSkyBlue});
  CrushingWall(c, face, push ? 0.3 : 0.0);
  if (push) {
    LungeLines(c, face - 44, 14, 60);
    LungeLines(c, face - 28, 66, 92);
  }
  HeroPushingAt(c, face + 1, 8);
  RodiPushingAt(c, face + 1, 62);
  if (push) {
    Impact(c, face, 25, 9);
    Impact(c, face, 79, 7);
  }
  return c;
}

Canvas Blast() {
  Canvas c;
  Void(c, false);
  CrushingWall(c, 100, 0.5);
  c.Glow(98, 50, 120, 90, {kOrange, kYellow, kCream, kWhite, kWhite});
  RadialStreaks(c, 402, 98, 50, 80, 10, 150, 0.2, {kWhite, kYellow, kCream});
  DrawSilhouette(c, HeroPushing(), 54, 22, kCharcoal);
  DrawSilhouette(c, RodiPushing(), 72, 60, kCharcoal);
  Sparkle(c, 98, 50, 30, kWhite, kWhite);
  return c;
}

}  // namespace

Canvas BattlePicture(BattleShot shot) {
  switch (shot) {
    case BattleShot::AloneRest: return Alone(96, false);
    case BattleShot::AlonePush: return Alone(100, true);
    case BattleShot::Crushed: return Crushed(false);
    case BattleShot::CompanionArrives: return Crushed(true);
    case BattleShot::TogetherRest: return Together(98, false, false);
    case BattleShot::TogetherPush: return Together(102, true, false);
    case BattleShot::GainingA: return Together(110, true, true);
    case BattleShot::GainingB: return Together(118, true, true);
    case BattleShot::Blast: break;
  }
  return Blast();
}

}  // namespace mediagen
