// The prologue: memories of the hero's past battles, drawn in full colour and
// then washed into the warm browns of an old photograph (reds stay red, as
// the fire and the scarf are what he remembers). The game writes narration
// in black on white at the top left, and on some pictures at (30, 85).
#include <array>
#include <cmath>

#include "backdrops.h"
#include "scenes.h"
#include "sprites.h"

namespace mediagen {

namespace {

// Maps every colour to its sepia counterpart by brightness.
void MemoryWash(Canvas& c) {
  std::array<std::uint8_t, kPaletteSize> table{};
  const auto& pal = Palette();
  const std::uint8_t ramp[] = {kBlack, kDarkBrown, kBrown, kTan, kSkin, kCream, kWhite};
  for (int i = 0; i < kPaletteSize; ++i) {
    const Rgb& p = pal[static_cast<std::size_t>(i)];
    const double luma = (0.3 * p.r + 0.59 * p.g + 0.11 * p.b) / 255.0;
    table[static_cast<std::size_t>(i)] = ramp[std::min(6, static_cast<int>(luma * 6.99))];
  }
  for (std::uint8_t keep : {kRed, kCrimson, kDeepRed, kOrange, kYellow}) table[keep] = keep;
  c.Remap(table);
}

// A crude enemy machine: a domed body on legs with a glowing eye.
void EnemyDrone(Canvas& c, int x, int y, int size, std::uint8_t body) {
  c.FillEllipse(x, y, size, size * 0.7, body);
  c.FillRect(x - size, y, size * 2, size / 2 + 1, body);
  c.Line(x - size + 1, y + size / 2, x - size - 2, y + size + 3, body);
  c.Line(x + size - 1, y + size / 2, x + size + 2, y + size + 3, body);
  c.Set(x - 1, y - 1, kRed);
  c.Set(x, y - 1, kRed);
}

void BurningSky(Canvas& c, std::uint32_t seed) {
  SpaceBackdrop(c, seed, {kDeepRed, kCrimson, kRed, kOrange, kYellow}, 0);
  // Long banks of smoke drifting across the glow.
  XorShift rng(seed + 1);
  for (int i = 0; i < 5; ++i)
    c.Glow(rng.Below(Canvas::kWidth), 8 + rng.Below(40), 30 + rng.Below(30), 3 + rng.Below(3),
           {kDeepRed, kDarkBrown});
}

void Explosion(Canvas& c, double x, double y, double r) {
  c.Glow(x, y, r, r * 0.9, {kRed, kOrange, kYellow, kCream, kWhite});
}

Canvas FirstMemory() {  // kako1: standing over a battlefield at dusk
  Canvas c;
  BurningSky(c, 101);
  Explosion(c, 40, 58, 10);
  Explosion(c, 112, 62, 7);
  for (int i = 0; i < 6; ++i) EnemyDrone(c, 20 + i * 22, 66 - (i % 2) * 3, 3, kCharcoal);
  RubbleGround(c, 102, 70, kDarkBrown, kBrown);
  c.FillEllipse(96, 84, 34, 12, kBrown);
  c.FillEllipse(96, 86, 33, 11, kDarkBrown);
  DrawSprite(c, HeroStanding(), 88, 52);
  return c;
}

Canvas AlwaysFighting() {  // kako2: surrounded, beams everywhere
  Canvas c;
  BurningSky(c, 111);
  RubbleGround(c, 112, 78, kDarkBrown, kBrown);
  const int drones[][3] = {{24, 40, 5}, {122, 34, 6}, {132, 66, 4}, {18, 70, 4}, {100, 20, 3}, {50, 24, 3}};
  for (const auto& d : drones) EnemyDrone(c, d[0], d[1], d[2], kCharcoal);
  // Enemy bolts converge on him; his blade cuts one arc through them.
  c.Line(24, 41, 70, 62, kYellow);
  c.Line(122, 35, 82, 58, kYellow);
  c.Line(18, 71, 64, 72, kOrange);
  for (int a = -60; a <= 40; a += 2) {
    const double t = a * 3.14159 / 180;
    c.Set(78 + static_cast<int>(std::cos(t) * 24), 62 + static_cast<int>(std::sin(t) * 24), kWhite);
    c.Set(78 + static_cast<int>(std::cos(t) * 23), 62 + static_cast<int>(std::sin(t) * 23), kCream);
  }
  Explosion(c, 122, 35, 6);
  DrawSprite(c, HeroPushing(), 62, 54);
  return c;
}

Canvas CityLaidWaste() {  // kako3
  Canvas c;
  BurningSky(c, 121);
  XorShift rng(122);
  // Broken towers: rectangles with ragged tops and empty windows.
  for (int x = -4; x < Canvas::kWidth; x += 12 + rng.Below(8)) {
    const int w = 8 + rng.Below(9), top = 30 + rng.Below(35);
    c.FillRect(x, top, w, 100 - top, kCharcoal);
    for (int k = 0; k < w; ++k) c.FillRect(x + k, top - rng.Below(6), 1, 6, kCharcoal);
    for (int wy = top + 3; wy < 92; wy += 5)
      for (int wx = x + 2; wx < x + w - 1; wx += 3)
        c.Set(wx, wy, rng.Below(4) == 0 ? kOrange : kBlack);
  }
  Explosion(c, 60, 50, 9);
  Explosion(c, 130, 40, 6);
  Nebula(c, 123, 90, 20, 60, 14, {kCharcoal, kSlate}, 14);
  RubbleGround(c, 124, 88, kBlack, kDarkBrown);
  DrawSilhouette(c, HeroStanding(), 24, 62, kBlack);
  return c;
}

Canvas DollBattle() {  // kako4: a giant porcelain doll on strings
  Canvas c;
  SpaceBackdrop(c, 131, {kBlack, kDeepPurple, kDeepRed, kCrimson}, 20);
  // Strings from above.
  for (int sx : {92, 104, 128, 140}) c.Line(sx, 0, sx + (sx < 116 ? 4 : -4), 40, kSilver);
  // Dress, head, hair, face.
  c.FillEllipse(116, 96, 36, 34, kCrimson);
  c.FillEllipse(116, 92, 30, 28, kRed);
  c.FillEllipse(116, 40, 25, 27, kDarkBrown);
  c.FillEllipse(116, 44, 19, 21, kCream);
  c.FillEllipse(108, 42, 4, 5, kBlack);
  c.FillEllipse(124, 42, 4, 5, kBlack);
  c.Set(107, 40, kWhite);
  c.Set(123, 40, kWhite);
  c.Line(110, 56, 122, 56, kDeepRed);
  for (int x = 110; x <= 122; x += 3) c.Line(x, 54, x, 58, kDeepRed);  // stitched mouth
  c.FillEllipse(103, 50, 3, 2, kPink);
  c.FillEllipse(129, 50, 3, 2, kPink);
  // A crack across the porcelain.
  c.Line(124, 26, 128, 34, kBlack);
  c.Line(128, 34, 125, 40, kBlack);
  // The hero leaps at it, blade raised.
  DrawSprite(c, HeroPushing(), 48, 44);
  c.Line(70, 50, 84, 30, kWhite);
  c.Line(71, 50, 85, 30, kCream);
  return c;
}

// A friend's armour: the hero's sprite repainted in cold colours.
void DrawFriend(Canvas& c, int x, int y) {
  Canvas layer(kPaletteSize - 1);  // an index no sprite uses marks "empty"
  DrawSprite(layer, HeroPushing(), x, y, true);
  for (int py = 0; py < Canvas::kHeight; ++py)
    for (int px = 0; px < Canvas::kWidth; ++px) {
      std::uint8_t p = layer.Get(px, py);
      if (p == kPaletteSize - 1) continue;
      if (p == kCrimson) p = kBlue;
      else if (p == kSilver || p == kGrey) p = kCharcoal;
      else if (p == kIce) p = kYellow;
      c.Set(px, py, p);
    }
}

Canvas FriendBattle() {  // kako5: blades crossed in the rain
  Canvas c;
  SpaceBackdrop(c, 141, {kCharcoal, kSlate, kDarkBrown}, 0);
  RubbleGround(c, 142, 84, kBlack, kCharcoal);
  DrawSprite(c, HeroPushing(), 42, 58);
  DrawFriend(c, 84, 58);
  // Crossed blades and the spark between them.
  c.Line(62, 66, 84, 44, kWhite);
  c.Line(88, 66, 66, 44, kSilver);
  c.Glow(75, 55, 6, 6, {kOrange, kYellow, kWhite});
  Sparkle(c, 75, 55, 6, kWhite, kYellow);
  XorShift rng(143);
  for (int i = 0; i < 110; ++i) {  // rain
    const int x = rng.Below(Canvas::kWidth + 20), y = rng.Below(Canvas::kHeight);
    c.Line(x, y, x - 2, y + 5, kGrey);
  }
  return c;
}

Canvas HeFought() {  // kako6: alone on the field, on one knee, under the moon
  Canvas c;
  SpaceBackdrop(c, 151, {kBlack, kNight, kDeepBlue, kSlate}, 40);
  c.Disc(110, 26, 13, kCream);
  c.Disc(114, 23, 12, kNight);  // the moon is a sickle
  RubbleGround(c, 152, 76, kCharcoal, kSlate);
  // Wrecked machines and a sword in the ground.
  EnemyDrone(c, 30, 74, 6, kBlack);
  EnemyDrone(c, 126, 78, 5, kBlack);
  c.Line(96, 60, 98, 80, kSilver);
  c.Line(93, 64, 101, 63, kSilver);
  DrawSprite(c, HeroCrushed(), 62, 58);
  return c;
}

// kako7: a dark and quiet picture; the years are counted on it in white at
// (20, 85) and a line is written at (0, 0), so both corners stay black.
Canvas Stillness() {
  Canvas c(kBlack);
  c.StarField(161, 50, {kCharcoal, kSlate, kGrey});
  c.FillRect(0, 0, 90, 16, kBlack);
  // A faint ridge line with the hero looking at the sky.
  for (int x = 86; x < Canvas::kWidth; ++x) {
    const int y = 76 - (x - 86) / 6;
    c.FillRect(x, y, 1, 80 - y, kNight);
    c.Set(x, y, kDeepBlue);
  }
  c.FillRect(0, 80, Canvas::kWidth, 20, kBlack);
  DrawSilhouette(c, HeroStanding(), 112, 45, kNight);
  c.Set(121, 49, kSkyBlue);  // the visor's glint
  return c;
}

// kako8: time flowing on: star trails wheel around the pole above a horizon.
Canvas TimeFlows() {
  Canvas c;
  SpaceBackdrop(c, 171, {kBlack, kNight, kDeepBlue, kDeepPurple}, 0);
  XorShift rng(172);
  const double px = 75, py = 18;
  for (int i = 0; i < 70; ++i) {
    const double r = 3 + rng.Unit() * 120;
    const double a0 = rng.Unit() * 6.283, sweep = 0.4 + rng.Unit() * 0.5;
    const std::uint8_t colour = std::array<std::uint8_t, 5>{kSlate, kSkyBlue, kIce, kGrey, kCream}[rng.Below(5)];
    for (double a = a0; a < a0 + sweep; a += 0.6 / r) {
      c.Set(static_cast<int>(px + std::cos(a) * r), static_cast<int>(py + std::sin(a) * r), colour);
    }
  }
  c.Disc(75, 18, 1, kWhite);
  RubbleGround(c, 173, 84, kBlack, kNight);
  return c;
}

}  // namespace

Canvas PastPicture(int n) {
  Canvas c;
  switch (n) {
    case 1: c = FirstMemory(); break;
    case 2: c = AlwaysFighting(); break;
    case 3: c = CityLaidWaste(); break;
    case 4: c = DollBattle(); break;
    case 5: c = FriendBattle(); break;
    case 6: c = HeFought(); break;
    case 7: return Stillness();
    default: return TimeFlows();
  }
  MemoryWash(c);
  return c;
}

}  // namespace mediagen
