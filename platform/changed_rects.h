// Where a window's picture changed since it was last shown, so that only those
// rectangles are scaled and sent to the display.
#pragma once
#include <vector>

#include "platform/canvas.h"
#include "platform/types.h"

namespace platform {

// The side of the square tiles the comparison works in. Small enough that a
// picture changing in scattered places sends little, large enough that a change
// over a wide area comes out as a few rectangles rather than hundreds.
constexpr int kChangeTile = 8;

// Whether two short runs of `n` pixels differ. Branch-free over the run, so that
// the compiler compares several pixels at a time: frames are compared in pieces of
// a few pixels, where a call to memcmp costs more than the comparing.
inline bool Differ(const Color* a, const Color* b, int n) {
  Color any = 0;
  for (int i = 0; i < n; ++i) any |= a[i] ^ b[i];
  return any != 0;
}

// Rectangles, in `after`'s pixels, that together cover every pixel where `before`
// and `after` differ: whole tiles of `tile` x `tile` (clipped at the right and
// bottom edges), side-by-side changed tiles joined into one rectangle, and a
// rectangle joined with the one below when both span the same columns. They do
// not overlap and come top to bottom, left to right. Frames of different sizes
// have nothing in common: the answer is all of `after`. Equal frames give none.
std::vector<Rect> ChangedRects(const Bitmap& before, const Bitmap& after, int tile = kChangeTile);
// The same, looking only at the tiles that meet `area`, where the frames are
// known to be equal everywhere else.
std::vector<Rect> ChangedRects(const Bitmap& before, const Bitmap& after, Rect area, int tile = kChangeTile);

}  // namespace platform
