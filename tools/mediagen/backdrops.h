// Space and light effects shared by several scene families.
#pragma once

#include <cstdint>
#include <array>
#include <vector>

#include "canvas.h"

namespace mediagen {

// Gradient sky from top to bottom plus a seeded star field.
void SpaceBackdrop(Canvas& canvas, std::uint32_t seed, const std::vector<std::uint8_t>& ramp,
                   int stars);

// A drifting cloud: many small dithered glows scattered around (cx, cy).
void Nebula(Canvas& canvas, std::uint32_t seed, double cx, double cy, double rx, double ry,
            const std::vector<std::uint8_t>& ramp, int puffs);

// A spiral of star points with `arms` arms turned by `angle` radians; `tilt`
// squashes it vertically (1 = face on).
void SpiralGalaxy(Canvas& canvas, std::uint32_t seed, double cx, double cy, double radius,
                  double angle, double tilt, int arms, const std::vector<std::uint8_t>& ramp);

// Straight streaks radiating from (cx, cy) between radii r0 and r1; `phase`
// (0..1) slides the streaks outwards so consecutive frames move.
void RadialStreaks(Canvas& canvas, std::uint32_t seed, double cx, double cy, int count,
                   double r0, double r1, double phase, const std::vector<std::uint8_t>& colours);

// Straight sparkle: a star with four rays of the given length.
void Sparkle(Canvas& canvas, int x, int y, int length, std::uint8_t core, std::uint8_t ray);

// Ground of dark rubble rising to a jagged skyline at about `horizon`.
void RubbleGround(Canvas& canvas, std::uint32_t seed, int horizon, std::uint8_t fill,
                  std::uint8_t edge);

// The wall of the contracting universe: a seething mass of compressed light
// whose left face runs down at `face` (x), rippling with `phase`.
void CrushingWall(Canvas& canvas, double face, double phase);

}  // namespace mediagen

namespace mediagen {

// Points of an ellipse turned by `rotation`, from angle a0 to a1 (radians).
void EllipseArc(Canvas& canvas, double cx, double cy, double rx, double ry, double rotation,
                double a0, double a1, std::uint8_t colour);

// A fused cluster of galaxies: a broad glow with several galaxy cores inside.
void GalaxyCluster(Canvas& canvas, std::uint32_t seed, double cx, double cy, double size,
                   const std::vector<std::uint8_t>& ramp);

}  // namespace mediagen
