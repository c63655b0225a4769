/*
 * Draws on a fixed kWidth by kHeight grid of palette indices, and writes it as an 8-bit indexed
 * BMP. Every primitive writes through Set, which silently skips pixels off the canvas, while Get
 * reads them as kBlack, so shapes may run past the edges. Partial cover comes from a 4x4
 * ordered-dither matrix: a level from 0 to 16 lights that many of each 16 cells, which lets
 * gradients and glows blend neighbouring ramp entries. Remap rewrites indices through a table, and
 * EncodeBmp writes Palette's entries, in order, as the colours those indices stand for.
 */
#include "canvas.h"
#include "little_endian.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mediagen {

const std::array<Rgb, kPaletteSize>& Palette() {
  // The position of each entry is the pixel value that shows it; EncodeBmp writes the entries in
  // this order.
  static const std::array<Rgb, kPaletteSize> palette = {{
      {0, 0, 0},       {10, 10, 34},    {22, 28, 78},    {44, 66, 150},
      {96, 140, 222},  {182, 220, 255}, {255, 255, 255}, {40, 18, 62},
      {98, 44, 130},   {186, 74, 170},  {250, 160, 190}, {92, 18, 22},
      {190, 38, 30},   {244, 128, 36},  {255, 222, 74},  {255, 246, 200},
      {56, 34, 24},    {112, 72, 42},   {184, 134, 84},  {236, 188, 150},
      {30, 30, 38},    {64, 66, 80},    {118, 120, 134}, {196, 198, 210},
      {16, 46, 34},    {48, 124, 76},   {44, 150, 160},  {34, 42, 62},
      {78, 96, 130},   {150, 172, 206}, {150, 22, 48},   {206, 160, 40},
  }};
  return palette;
}

Canvas::Canvas(std::uint8_t background) { pixels_.fill(background); }

std::uint8_t Canvas::Get(int x, int y) const {
  // Reads outside the grid give kBlack rather than failing.
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return kBlack;
  return pixels_[static_cast<std::size_t>(y * kWidth + x)];
}

void Canvas::Set(int x, int y, std::uint8_t c) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  pixels_[static_cast<std::size_t>(y * kWidth + x)] = c;
}

void Canvas::Fill(std::uint8_t c) { pixels_.fill(c); }

void Canvas::FillRect(int x, int y, int w, int h, std::uint8_t c) {
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx) Set(xx, yy, c);
}

void Canvas::Line(int x0, int y0, int x1, int y1, std::uint8_t c) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // Integer line stepping on a combined error for both axes, drawing both endpoints. Example (0,0)
  // to (3,1): dx 3, dy -1, err 2, which lights (0,0), (1,0), (2,1) and (3,1).
  int err = dx + dy;
  for (;;) {
    Set(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

void Canvas::Disc(int cx, int cy, int r, std::uint8_t c) {
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x)
      if (x * x + y * y <= r * r + r) Set(cx + x, cy + y, c);
}

void Canvas::Ring(int cx, int cy, int r, std::uint8_t c) {
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x) {
      const int d = x * x + y * y;
      // The same rounded test for r and r - 1 leaves a one-pixel outline; r = 0 draws nothing.
      if (d <= r * r + r && d > (r - 1) * (r - 1) + (r - 1)) Set(cx + x, cy + y, c);
    }
}

void Canvas::FillEllipse(double cx, double cy, double rx, double ry, std::uint8_t c) {
  if (rx <= 0 || ry <= 0) return;
  for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
    for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
      // Pixel centres are tested, hence the +0.5.
      const double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
      if (nx * nx + ny * ny <= 1.0) Set(x, y, c);
    }
}

bool Canvas::DitherOn(int x, int y, int level) {
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // Level 0 lights no cell and 16 lights all of them; & 3 keeps both indices within 0..3 for any
  // coordinate.
  return kBayer[y & 3][x & 3] < level;
}

void Canvas::DitherSet(int x, int y, std::uint8_t c, int level) {
  if (DitherOn(x, y, level)) Set(x, y, c);
}

void Canvas::DitherRect(int x, int y, int w, int h, std::uint8_t c, int level) {
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx) DitherSet(xx, yy, c, level);
}

void Canvas::VerticalGradient(int y0, int y1, const std::vector<std::uint8_t>& ramp) {
  if (ramp.empty() || y1 <= y0) return;
  const int steps = static_cast<int>(ramp.size()) - 1;
  for (int y = y0; y < y1; ++y) {
    // t runs from 0 to steps down the rows; a single-entry ramp gives steps 0 and paints every row
    // in ramp[0].
    const double t = steps == 0 ? 0.0 : double(y - y0) / double(y1 - y0) * steps;
    // i is capped at steps - 1 so that ramp[i + 1] always exists.
    const int i = std::min(static_cast<int>(t), std::max(steps - 1, 0));
    // Example: 3 entries over rows 0..100 give steps 2; row 25 has t = 0.5, i = 0 and level 8, so
    // half its cells take ramp[1].
    const int level = static_cast<int>((t - i) * 16.0 + 0.5);
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t c = (steps > 0 && DitherOn(x, y, level)) ? ramp[i + 1] : ramp[i];
      Set(x, y, c);
    }
  }
}

void Canvas::Glow(double cx, double cy, double rx, double ry,
                  const std::vector<std::uint8_t>& ramp) {
  const int n = static_cast<int>(ramp.size());
  for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y)
    for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
      const double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
      const double d = std::sqrt(nx * nx + ny * ny);
      if (d >= 1.0) continue;
      // 0 at the rim, n at the centre; the fraction decides the dither.
      const double t = (1.0 - d) * n;
      // At the centre t equals n, so i caps at n - 1 and the level reaches 16, giving solid ramp[n
      // - 1]. The ramp needs at least one entry, and rx and ry must not be zero.
      const int i = std::min(static_cast<int>(t), n - 1);
      const int level = static_cast<int>((t - i) * 16.0);
      // The outer band dithers ramp[0] over what is already there, so a glow's rim blends into the
      // picture below.
      if (i == 0) {
        DitherSet(x, y, ramp[0], level);
      } else {
        // Example n = 4, d = 0.6: t = 1.6, i = 1, level 9, so 9 of 16 cells take ramp[1] and the
        // rest ramp[0].
        Set(x, y, DitherOn(x, y, level) ? ramp[i] : ramp[i - 1]);
      }
    }
}

void Canvas::StarField(std::uint32_t seed, int count, const std::vector<std::uint8_t>& colours) {
  XorShift rng(seed);
  for (int i = 0; i < count; ++i) {
    const int x = rng.Below(kWidth), y = rng.Below(kHeight);
    // Squaring the draw makes the later (brighter) colours rarer.
    const double u = rng.Unit();
    // With 5 colours, u = 0.9 gives 0.81 * 5 = 4.05, the last colour, which few draws reach.
    const int k = std::min(static_cast<int>(u * u * colours.size()),
                           static_cast<int>(colours.size()) - 1);
    Set(x, y, colours[static_cast<std::size_t>(k)]);
    if (k == static_cast<int>(colours.size()) - 1 && rng.Below(3) == 0) {
      // The brightest stars get a small cross.
      Set(x - 1, y, colours[static_cast<std::size_t>(k - 1 < 0 ? 0 : k - 1)]);
      Set(x + 1, y, colours[static_cast<std::size_t>(k - 1 < 0 ? 0 : k - 1)]);
      Set(x, y - 1, colours[static_cast<std::size_t>(k - 1 < 0 ? 0 : k - 1)]);
      Set(x, y + 1, colours[static_cast<std::size_t>(k - 1 < 0 ? 0 : k - 1)]);
    }
  }
}

void Canvas::Remap(const std::array<std::uint8_t, kPaletteSize>& table) {
  // Every pixel must hold an index below kPaletteSize, since it indexes the table directly.
  for (auto& p : pixels_) p = table[p];
}

std::vector<std::uint8_t> EncodeBmp(const Canvas& canvas) {
  return EncodeBmp(Canvas::kWidth, Canvas::kHeight, canvas.Pixels().data());
}

std::vector<std::uint8_t> EncodeBmp(int width, int height, const std::uint8_t* pixels) {
  constexpr std::uint32_t kFileHeader = 14, kInfoHeader = 40;
  constexpr std::uint32_t kColours = kPaletteSize;
  constexpr std::uint32_t kPixelOffset = kFileHeader + kInfoHeader + kColours * 4;
  // Each row is padded to a multiple of 4 bytes: width 150 gives a stride of 152.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) / 4 * 4;
  const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);

  std::vector<std::uint8_t> out;
  out.reserve(kPixelOffset + imageSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, kPixelOffset + imageSize);
  Put32(out, 0);  // reserved
  Put32(out, kPixelOffset);

  Put32(out, kInfoHeader);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));  // positive: rows stored bottom-up
  Put16(out, 1);                                   // planes
  Put16(out, 8);                                   // bits per pixel
  Put32(out, 0);                                   // no compression
  Put32(out, imageSize);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, kColours);
  Put32(out, kColours);

  // Entries are stored blue, green, red, then a zero byte, as BMP palettes are laid out.
  for (const Rgb& c : Palette()) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  // Rows are written from the bottom up, matching the positive height in the header.
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    out.insert(out.end(), row, row + width);
    for (std::uint32_t pad = static_cast<std::uint32_t>(width); pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace mediagen
