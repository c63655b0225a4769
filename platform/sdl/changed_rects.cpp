/*
 * Finds which parts of a picture changed between two frames of the same size, as a short list of
 * rectangles. The picture is cut into bands `tile` rows tall, and each band into columns `tile`
 * pixels wide. A run of changed columns in a band becomes a rectangle. It grows down into the next
 * band only when that band has a run with exactly the same left and right edges; otherwise it is
 * finished where it stands.
 */
#include "platform/sdl/changed_rects.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::vector<Rect> ChangedRects(const Bitmap& before, const Bitmap& after, int tile) {
  const int width = after.Width(), height = after.Height();
  if (after.Empty()) return {};
  // A change of size, or an empty `before`, reports the whole of `after` as changed.
  if (before.Width() != width || before.Height() != height) return {Rect{0, 0, width, height}};
  tile = std::max(tile, 1);
  // For example, width 100 and tile 16 give 7 columns, and the last column is only 4 pixels wide
  // (x 96 to 99).
  const int columns = (width + tile - 1) / tile;

  std::vector<Rect> done;
  std::vector<Rect> growing;  // rectangles that reach the bottom of the previous band
  std::vector<Rect> next;
  std::vector<char> changed(static_cast<std::size_t>(columns));
  for (int top = 0; top < height; top += tile) {
    const int bottom = std::min(top + tile, height);
    std::fill(changed.begin(), changed.end(), 0);
    for (int y = top; y < bottom; ++y) {
      const Color* was = before.Row(y);
      const Color* now = after.Row(y);
      // Most rows of a still picture are unchanged: one comparison settles them.
      if (std::memcmp(was, now, sizeof(Color) * static_cast<std::size_t>(width)) == 0) continue;
      for (int c = 0; c < columns; ++c) {
        // Once any row has marked a column, the later rows of the band skip it.
        if (changed[static_cast<std::size_t>(c)]) continue;
        const int x = c * tile, n = std::min(tile, width - x);
        changed[static_cast<std::size_t>(c)] = Differ(was + x, now + x, n);
      }
    }
    next.clear();
    for (int c = 0; c < columns;) {
      if (!changed[static_cast<std::size_t>(c)]) {
        ++c;
        continue;
      }
      const int first = c;
      while (c < columns && changed[static_cast<std::size_t>(c)]) ++c;
      // `right` is clipped to the width, so the last run in the example above ends at 100, not
      // 112.
      const int left = first * tile, right = std::min(c * tile, width);
      auto above = std::find_if(growing.begin(), growing.end(),
                                [&](const Rect& r) { return r.left == left && r.right == right; });
      if (above != growing.end()) {
        above->bottom = bottom;
        next.push_back(*above);
        // Taken out of `growing`, so a second run in this band cannot match it again; whatever
        // stays there is finished below.
        growing.erase(above);
      } else {
        next.push_back({left, top, right, bottom});
      }
    }
    // What did not grow into this band is finished.
    done.insert(done.end(), growing.begin(), growing.end());
    growing.swap(next);
  }
  done.insert(done.end(), growing.begin(), growing.end());
  // Sorted by top, then by left, so the order does not depend on when each rectangle was finished.
  std::sort(done.begin(), done.end(),
            [](const Rect& a, const Rect& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
  return done;
}

}  // namespace platform
