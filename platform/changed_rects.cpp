/*
 * Compares two frames band by band, each band `tile` rows tall. A column of tiles is marked
 * changed when any of its rows in the band differs, and neighbouring marked columns form a run. A
 * run with exactly the same left and right edges as a rectangle reaching the band above extends
 * that rectangle downward. Rectangles that do not continue are finished; all are sorted at the
 * end.
 */
#include "platform/changed_rects.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::vector<Rect> ChangedRects(const Bitmap& before, const Bitmap& after, int tile) {
  return ChangedRects(before, after, {0, 0, after.Width(), after.Height()}, tile);
}

std::vector<Rect> ChangedRects(const Bitmap& before, const Bitmap& after, Rect area, int tile) {
  const int width = after.Width(), height = after.Height();
  if (after.Empty()) return {};
  if (before.Width() != width || before.Height() != height) return {Rect{0, 0, width, height}};
  tile = std::max(tile, 1);
  area = Intersection(area, {0, 0, width, height});
  if (area.Empty()) return {};
  // The tiles that meet the area, on the same grid as a comparison of the whole frame.
  const int firstColumn = area.left / tile, endColumn = (area.right + tile - 1) / tile;
  const int x0 = firstColumn * tile, x1 = std::min(endColumn * tile, width);

  std::vector<Rect> done;
  std::vector<Rect> growing;  // rectangles that reach the bottom of the previous band
  std::vector<Rect> next;
  // Indexed by absolute column; entries before firstColumn stay zero and are never read.
  std::vector<char> changed(static_cast<std::size_t>(endColumn));
  // Aligned down to the grid, so bands match those of a whole-frame comparison.
  for (int top = area.top / tile * tile; top < area.bottom; top += tile) {
    const int bottom = std::min(top + tile, height);
    std::fill(changed.begin(), changed.end(), 0);
    for (int y = top; y < bottom; ++y) {
      const Color* was = before.Row(y);
      const Color* now = after.Row(y);
      // Most rows of a still picture are unchanged: one comparison settles them.
      if (std::memcmp(was + x0, now + x0, sizeof(Color) * static_cast<std::size_t>(x1 - x0)) == 0) continue;
      for (int c = firstColumn; c < endColumn; ++c) {
        // A tile already marked is not compared again for the band's remaining rows.
        if (changed[static_cast<std::size_t>(c)]) continue;
        // The last column may be narrower than `tile` at the right edge.
        const int x = c * tile, n = std::min(tile, width - x);
        changed[static_cast<std::size_t>(c)] = Differ(was + x, now + x, n);
      }
    }
    next.clear();
    for (int c = firstColumn; c < endColumn;) {
      if (!changed[static_cast<std::size_t>(c)]) {
        ++c;
        continue;
      }
      const int first = c;
      while (c < endColumn && changed[static_cast<std::size_t>(c)]) ++c;
      const int left = first * tile, right = std::min(c * tile, width);
      // Only an exact match of both edges extends a rectangle; a wider or narrower run starts a
      // new one, so results never overlap.
      auto above = std::find_if(growing.begin(), growing.end(),
                                [&](const Rect& r) { return r.left == left && r.right == right; });
      if (above != growing.end()) {
        above->bottom = bottom;
        next.push_back(*above);
        growing.erase(above);
      } else {
        next.push_back({left, top, right, bottom});
      }
    }
    // What did not grow into this band is finished.
    done.insert(done.end(), growing.begin(), growing.end());
    growing.swap(next);
  }
  // Rectangles still growing after the last band are finished too.
  done.insert(done.end(), growing.begin(), growing.end());
  std::sort(done.begin(), done.end(),
            [](const Rect& a, const Rect& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
  return done;
}

}  // namespace platform
