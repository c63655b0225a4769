/*
 * Procedural drawing helpers for generated scenes, each painting palette indices onto a Canvas
 * through its Set, Glow, Line and dither primitives. Every random effect builds its own XorShift
 * from the seed it is given, so the same arguments always draw the same picture and animation
 * frames differ only through phase. Later calls overwrite earlier pixels, so callers draw back to
 * front. GalaxyCluster is built from Glow and SpiralGalaxy.
 */
#include "backdrops.h"

#include <algorithm>
#include <cmath>

namespace mediagen {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void SpaceBackdrop(Canvas& canvas, std::uint32_t seed, const std::vector<std::uint8_t>& ramp,
                   int stars) {
  canvas.VerticalGradient(0, Canvas::kHeight, ramp);
  canvas.StarField(seed, stars, {kSlate, kGrey, kSkyBlue, kSilver, kWhite});
}

void Nebula(Canvas& canvas, std::uint32_t seed, double cx, double cy, double rx, double ry,
            const std::vector<std::uint8_t>& ramp, int puffs) {
  XorShift rng(seed);
  for (int i = 0; i < puffs; ++i) {
    // d, the square root of a draw, places the puff as a fraction of rx and ry from the centre;
    // puffs near the middle come out larger.
    const double a = rng.Unit() * 2 * kPi, d = std::sqrt(rng.Unit());
    const double px = cx + std::cos(a) * d * rx, py = cy + std::sin(a) * d * ry;
    const double size = (1.0 - d * 0.6) * (4 + rng.Unit() * 8);
    // Puffs near the middle get the full ramp, outer ones only its dim end.
    const std::size_t keep = std::max<std::size_t>(1, static_cast<std::size_t>((1.0 - d) * ramp.size() + 0.999));
    std::vector<std::uint8_t> part(ramp.begin(), ramp.begin() + static_cast<long>(std::min(keep, ramp.size())));
    // The glow is 1.4 times wider than it is tall.
    canvas.Glow(px, py, size * 1.4, size, part);
  }
}

void SpiralGalaxy(Canvas& canvas, std::uint32_t seed, double cx, double cy, double radius,
                  double angle, double tilt, int arms, const std::vector<std::uint8_t>& ramp) {
  XorShift rng(seed);
  // The point count grows with the area: radius 10 gives 10 * 10 * 1.2 + 40 = 160 points.
  const int points = static_cast<int>(radius * radius * 1.2) + 40;
  for (int i = 0; i < points; ++i) {
    const double r = std::pow(rng.Unit(), 0.7) * radius;
    const int arm = rng.Below(arms);
    // Each point starts on one of the evenly spaced arms, winds up to 3.2 radians more from the
    // centre to the rim, and is scattered by up to 0.35 radians; arms must be positive.
    const double theta = angle + arm * 2 * kPi / arms + r / radius * 3.2 + rng.Signed() * 0.35;
    const double x = cx + std::cos(theta) * r, y = cy + std::sin(theta) * r * tilt;
    const double bright = 1.0 - r / radius;
    // Brightness falls from the centre outwards; truncation plus jitter can leave the range, so
    // the index is clamped. With 5 entries, a point at half the radius lands near index 2.
    const int idx = std::clamp(static_cast<int>(bright * ramp.size() + rng.Signed() * 0.8), 0,
                               static_cast<int>(ramp.size()) - 1);
    canvas.Set(static_cast<int>(x), static_cast<int>(y), ramp[static_cast<std::size_t>(idx)]);
  }
  // The +1 keeps the core glow's vertical radius above zero even when tilt is 0.
  canvas.Glow(cx, cy, radius * 0.35, radius * 0.35 * tilt + 1, ramp);
}

void RadialStreaks(Canvas& canvas, std::uint32_t seed, double cx, double cy, int count,
                   double r0, double r1, double phase, const std::vector<std::uint8_t>& colours) {
  XorShift rng(seed);
  for (int i = 0; i < count; ++i) {
    const double a = rng.Unit() * 2 * kPi;
    const double start = rng.Unit();
    const double len = 0.08 + rng.Unit() * 0.22;
    const std::uint8_t c = colours[static_cast<std::size_t>(rng.Below(static_cast<int>(colours.size())))];
    // Each streak travels outwards with the phase and wraps around.
    const double s = std::fmod(start + phase, 1.0);
    // A streak running past the rim is cut short at 1 rather than wrapping in two pieces.
    const double e = std::min(s + len, 1.0);
    // Squaring spaces the radii so streaks speed up outwards: with r0 = 10, r1 = 110 and s = 0.5,
    // ra = 35.
    const double ra = r0 + (r1 - r0) * s * s, rb = r0 + (r1 - r0) * e * e;
    canvas.Line(static_cast<int>(cx + std::cos(a) * ra), static_cast<int>(cy + std::sin(a) * ra),
                static_cast<int>(cx + std::cos(a) * rb), static_cast<int>(cy + std::sin(a) * rb), c);
  }
}

void Sparkle(Canvas& canvas, int x, int y, int length, std::uint8_t core, std::uint8_t ray) {
  for (int i = 1; i <= length; ++i) {
    canvas.Set(x + i, y, ray);
    canvas.Set(x - i, y, ray);
    canvas.Set(x, y + i, ray);
    canvas.Set(x, y - i, ray);
  }
  // The core is drawn last, so it covers where the rays cross; length 0 draws only the core.
  canvas.Set(x, y, core);
}

void RubbleGround(Canvas& canvas, std::uint32_t seed, int horizon, std::uint8_t fill,
                  std::uint8_t edge) {
  XorShift rng(seed);
  double h = horizon;
  for (int x = 0; x < Canvas::kWidth; ++x) {
    h += rng.Signed() * 1.5;
    // The skyline walks a random step each column but stays between 6 above and 4 below the
    // horizon.
    h = std::clamp(h, horizon - 6.0, horizon + 4.0);
    const int top = static_cast<int>(h);
    canvas.FillRect(x, top, 1, Canvas::kHeight - top, fill);
    canvas.Set(x, top, edge);
  }
  // Scattered stones catch a little light.
  for (int i = 0; i < 60; ++i) {
    // Stones continue the same generator after the skyline; those placed below the canvas are
    // clipped by Set.
    const int x = rng.Below(Canvas::kWidth), y = horizon + 3 + rng.Below(Canvas::kHeight - horizon);
    canvas.Set(x, y, edge);
  }
}

void CrushingWall(Canvas& canvas, double face, double phase) {
  for (int y = 0; y < Canvas::kHeight; ++y) {
    // Two sines of different periods make the face's ripple, at most 3.7 pixels either side of
    // face.
    const double ripple = std::sin(y * 0.21 + phase * 2 * kPi) * 2.5 +
                          std::sin(y * 0.57 + phase * 5.1) * 1.2;
    const double edge = face + ripple;
    for (int x = std::max(0, static_cast<int>(edge) - 3); x < Canvas::kWidth; ++x) {
      const double depth = x - edge;
      // Columns start 3 left of the edge, but only the last two before it draw: a sparse cream
      // fringe.
      if (depth < -2) continue;
      // Bright rim where it meets the hero, deep reds and purples behind.
      std::uint8_t c;
      if (depth < 0) {
        if (!Canvas::DitherOn(x, y, 8)) continue;
        c = kCream;
      } else if (depth < 2) {
        c = kWhite;
      } else if (depth < 5) {
        c = Canvas::DitherOn(x, y, 10) ? kYellow : kCream;
      } else if (depth < 10) {
        // The dither level grows with depth, so each band fades into the next: at depth 7, (7 - 5)
        // * 3 = 6 of 16 cells are orange.
        c = Canvas::DitherOn(x, y, static_cast<int>((depth - 5) * 3)) ? kOrange : kYellow;
      } else if (depth < 22) {
        c = Canvas::DitherOn(x, y, static_cast<int>((depth - 10) * 1.3)) ? kRed : kOrange;
      } else if (depth < 40) {
        c = Canvas::DitherOn(x, y, static_cast<int>((depth - 22) * 0.9)) ? kDeepRed : kRed;
      } else {
        c = Canvas::DitherOn(x, y, 6) ? kDeepPurple : kDeepRed;
      }
      canvas.Set(x, y, c);
    }
  }
  // Crushed galaxies glint inside the mass.
  XorShift rng(0xC0FFEEu);
  for (int i = 0; i < 90; ++i) {
    const int y = rng.Below(Canvas::kHeight);
    // Glints start 6 right of face; those past the right edge are clipped by Set.
    const int x = static_cast<int>(face) + 6 + rng.Below(Canvas::kWidth);
    const int jitter = static_cast<int>(phase * 7) % 3;
    canvas.Set(x + jitter, y, rng.Below(3) == 0 ? kWhite : kCream);
  }
}

}  // namespace mediagen

namespace mediagen {

void EllipseArc(Canvas& canvas, double cx, double cy, double rx, double ry, double rotation,
                double a0, double a1, std::uint8_t colour) {
  // Points lie about half a pixel apart along the larger radius, leaving no gaps: rx = 20 gives a
  // step of 0.025 radians. Nothing is drawn when a0 exceeds a1.
  const double step = 0.5 / std::max(rx, ry);
  const double cr = std::cos(rotation), sr = std::sin(rotation);
  for (double a = a0; a <= a1; a += step) {
    const double ex = std::cos(a) * rx, ey = std::sin(a) * ry;
    // Floor, not truncation, rounds negative coordinates the same way as positive ones.
    canvas.Set(static_cast<int>(std::floor(cx + ex * cr - ey * sr)),
               static_cast<int>(std::floor(cy + ex * sr + ey * cr)), colour);
  }
}

void GalaxyCluster(Canvas& canvas, std::uint32_t seed, double cx, double cy, double size,
                   const std::vector<std::uint8_t>& ramp) {
  XorShift rng(seed);
  // The ramp needs at least three entries: the broad glow uses its two first entries, the final
  // one its last three.
  canvas.Glow(cx, cy, size * 1.3, size, {ramp[0], ramp[1]});
  const int cores = 3 + rng.Below(3);
  for (int i = 0; i < cores; ++i) {
    const double ox = cx + rng.Signed() * size * 0.6, oy = cy + rng.Signed() * size * 0.4;
    // Each core gets its own seed, 17 apart, so cores differ yet the cluster repeats for the same
    // seed.
    SpiralGalaxy(canvas, seed + 17 * static_cast<std::uint32_t>(i), ox, oy, size * (0.35 + rng.Unit() * 0.3),
                 rng.Unit() * 6.28, 0.4 + rng.Unit() * 0.5, 2, ramp);
  }
  // Drawn last, the bright centre glow sits over all the cores.
  canvas.Glow(cx, cy, size * 0.45, size * 0.35, {ramp[ramp.size() - 3], ramp[ramp.size() - 2], ramp.back()});
}

}  // namespace mediagen
