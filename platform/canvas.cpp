#include "platform/canvas.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/font.h"
#include "platform/utf8.h"

namespace platform {

Bitmap::Bitmap(int width, int height, Color fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

void Bitmap::Fill(Rect r, Color c) {
  const int l = std::max(r.left, 0), t = std::max(r.top, 0);
  const int rr = std::min(r.right, width_), b = std::min(r.bottom, height_);
  for (int y = t; y < b; ++y) std::fill(Row(y) + l, Row(y) + std::max(l, rr), c);
}

// ---- Drawing ----------------------------------------------------------------

void StretchCopy(const Bitmap& from, Rect src, Bitmap& to, Rect dst) {
  StretchCopy(from, src, to, dst, {0, 0, to.Width(), to.Height()});
}

void StretchCopy(const Bitmap& from, Rect src, Bitmap& to, Rect dst, Rect clip) {
  const int sw = src.Width(), sh = src.Height();
  const int dw = dst.Width(), dh = dst.Height();
  if (sw == 0 || sh == 0 || dw <= 0 || dh <= 0) return;
  const Rect area = Intersection(Intersection(dst, clip), {0, 0, to.Width(), to.Height()});
  if (area.Empty()) return;
  // A negative extent reads the source backwards, starting just inside its first edge.
  // The index depends only on the position within `dst`, so that a clipped copy
  // matches the whole one pixel for pixel.
  auto sourceIndex = [](int origin, int extent, int j, int destExtent) {
    const long long step = static_cast<long long>(j) * (extent < 0 ? -extent : extent) / destExtent;
    return extent > 0 ? origin + static_cast<int>(step) : origin - 1 - static_cast<int>(step);
  };
  // The title wipe stretches a whole picture every few frames: the column map is
  // worked out once a call, not once a pixel. -1 marks a column left alone.
  thread_local std::vector<int> columns;
  const int n = area.Width();
  columns.assign(static_cast<std::size_t>(n), -1);
  bool everyColumn = true;  // every column in the area has a source column
  for (int k = 0; k < n; ++k) {
    const int sx = sourceIndex(src.left, sw, area.left + k - dst.left, dw);
    if (sx >= 0 && sx < from.Width()) columns[static_cast<std::size_t>(k)] = sx;
    else everyColumn = false;
  }
  int lastSy = -1, lastDy = -1;
  for (int dy = area.top; dy < area.bottom; ++dy) {
    const int sy = sourceIndex(src.top, sh, dy - dst.top, dh);
    if (sy < 0 || sy >= from.Height()) continue;
    const Color* srow = from.Row(sy);
    Color* drow = to.Row(dy) + area.left;
    // An enlarged picture repeats rows: the row just made is copied whole. Not when
    // a bitmap is copied onto itself, where that row may since have been overwritten.
    if (sy == lastSy && everyColumn && &from != &to) {
      std::memcpy(drow, to.Row(lastDy) + area.left, sizeof(Color) * static_cast<std::size_t>(n));
      lastDy = dy;
      continue;
    }
    lastSy = sy;
    lastDy = dy;
    for (int k = 0; k < n; ++k) {
      const int sx = columns[static_cast<std::size_t>(k)];
      if (sx >= 0) drow[k] = srow[sx];
    }
  }
}

void DrawRectangle(Bitmap& target, Rect box, Color fill, Color outline) {
  if (box.Width() <= 0 || box.Height() <= 0) return;
  target.Fill(box, outline);
  target.Fill({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, fill);
}

void DrawEllipse(Bitmap& target, Rect box, Color fill, Color outline) {
  const long long w = box.Width(), h = box.Height();
  if (w <= 0 || h <= 0) return;
  // In doubled coordinates the pixel (x, y) has its centre at (2x + 1, 2y + 1) and the
  // box's centre is (l + r, t + b); a pixel is inside when its centre lies in the ellipse.
  const long long limit = w * w * h * h;
  auto inside = [&](long long x, long long y) {
    const long long px = 2 * x + 1 - (box.left + box.right), py = 2 * y + 1 - (box.top + box.bottom);
    return px * px * h * h + py * py * w * w <= limit;
  };
  const int y0 = std::max(box.top, 0), y1 = std::min(box.bottom, target.Height());
  const int x0 = std::max(box.left, 0), x1 = std::min(box.right, target.Width());
  for (int y = y0; y < y1; ++y) {
    Color* row = target.Row(y);
    for (int x = x0; x < x1; ++x) {
      if (!inside(x, y)) continue;
      const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      row[x] = edge ? outline : fill;
    }
  }
}

Rect DrawTextOpaque(Bitmap& target, int x, int y, std::string_view utf8, FontFace& face, Color color,
                    Color background) {
  const std::u32string text = Utf8ToUtf32(utf8);
  const Rect cell{x, y, x + face.Measure(text), y + face.CellHeight()};
  target.Fill(cell, background);
  face.Draw(target, x, y, text, color);
  return cell;
}

}  // namespace platform
