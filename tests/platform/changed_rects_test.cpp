// The comparison that decides what of a window is sent to the display.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/changed_rects.h"

using namespace platform;

namespace {

using Corners = std::vector<std::array<int, 4>>;
// Turns rectangles into {left, top, right, bottom} arrays so that a whole result can be compared
// with an expected list in one EXPECT_EQ, order included.
Corners Of(const std::vector<Rect>& rects) {
  Corners out;
  for (const Rect& r : rects) out.push_back({r.left, r.top, r.right, r.bottom});
  return out;
}

// Prints every rectangle as "{l,t,r,b} " for failure messages, so a wrong result shows in full.
std::string Show(const std::vector<Rect>& rects) {
  std::ostringstream s;
  for (const Rect& r : rects) s << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "} ";
  return s.str();
}

// Every pixel that differs lies in exactly one rectangle, and every tile that a
// rectangle spans holds a difference (nothing unchanged is sent in whole tiles).
void ExpectExactCover(const Bitmap& before, const Bitmap& after, const std::vector<Rect>& rects, int tile) {
  // One counter per pixel, indexed y * width + x, counting how many returned rectangles contain
  // that pixel.
  std::vector<int> cover(after.Pixels().size());
  for (const Rect& r : rects) {
    // A rectangle must lie within the after frame; stopping here keeps the cover indexing below in
    // range.
    ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= after.Width() && r.bottom <= after.Height()) << Show(rects);
    // An empty or inverted rectangle would count nothing and could hide a miss, so each must be at
    // least one pixel each way.
    ASSERT_TRUE(r.left < r.right && r.top < r.bottom) << Show(rects);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) ++cover[static_cast<std::size_t>(y * after.Width() + x)];
    // Walks the rectangle in tile strides from its own corner, clipping the last step to its edge;
    // for a grid-aligned rectangle each step is one grid tile, and every one must hold at least
    // one changed pixel.
    for (int ty = r.top; ty < r.bottom; ty += tile)
      for (int tx = r.left; tx < r.right; tx += tile) {
        bool differs = false;
        for (int y = ty; y < std::min(ty + tile, r.bottom); ++y)
          for (int x = tx; x < std::min(tx + tile, r.right); ++x) differs |= before.Pixel(x, y) != after.Pixel(x, y);
        EXPECT_TRUE(differs) << "tile at " << tx << "," << ty << " is unchanged: " << Show(rects);
      }
  }
  // Second pass over the whole frame: a changed pixel must be covered exactly once (found, not
  // duplicated), and an unchanged one at most once, so rectangles never overlap.
  for (int y = 0; y < after.Height(); ++y)
    for (int x = 0; x < after.Width(); ++x) {
      const int n = cover[static_cast<std::size_t>(y * after.Width() + x)];
      if (before.Pixel(x, y) != after.Pixel(x, y)) EXPECT_EQ(n, 1) << "changed pixel " << x << "," << y;
      else EXPECT_LE(n, 1) << "pixel " << x << "," << y;
    }
}

// One table row: a label for the trace, the pixels turned black, and the rectangles expected in
// the order the function returns them.
struct Case {
  const char* what;
  std::vector<std::pair<int, int>> changedPixels;
  Corners expected;
};

}  // namespace

// A 19 x 10 frame in tiles of 4: five tile columns (the last 3 wide) and three
// bands (the last 2 high).
TEST(ChangedRects, CoversWhatChangedInWholeTilesJoinedAcrossAndDown) {
  // With tiles of 4 the columns are x 0-4, 4-8, 8-12, 12-16, 16-19 and the bands y 0-4, 4-8, 8-10;
  // for example pixel (5,5) is in column 1 and band 1, hence {4,4,8,8}, and (18,9) is in the
  // clipped corner tile {16,8,19,10}.
  constexpr int kTile = 4;
  const std::vector<Case> cases = {
      {"nothing changed", {}, {}},
      {"one pixel", {{5, 5}}, {{4, 4, 8, 8}}},
      {"the clipped corner tile", {{18, 9}}, {{16, 8, 19, 10}}},
      {"two tiles apart in one band", {{1, 1}, {13, 2}}, {{0, 0, 4, 4}, {12, 0, 16, 4}}},
      {"neighbouring tiles join", {{3, 1}, {4, 1}, {9, 2}}, {{0, 0, 12, 4}}},
      {"the same columns in every band join", {{6, 0}, {6, 5}, {6, 9}}, {{4, 0, 8, 10}}},
      {"a wider band below starts its own", {{1, 1}, {1, 5}, {5, 5}}, {{0, 0, 4, 4}, {0, 4, 8, 8}}},
      {"a gap ends a column", {{1, 1}, {9, 5}, {1, 9}}, {{0, 0, 4, 4}, {8, 4, 12, 8}, {0, 8, 4, 10}}},
      {"the whole frame", {{0, 0}, {4, 0}, {8, 0}, {12, 0}, {16, 0}, {0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 4},
                           {0, 8}, {4, 8}, {8, 8}, {12, 8}, {16, 8}}, {{0, 0, 19, 10}}},
  };
  // In "a wider band below starts its own", band 0 changes only column 0 and band 1 columns 0-1,
  // so the spans differ and band 1 gets its own rectangle rather than joining the one above.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both frames start all white, so the only differences are the listed pixels.
    Bitmap before(19, 10, kWhite), after(19, 10, kWhite);
    for (auto [x, y] : c.changedPixels) after.SetPixel(x, y, kBlack);
    const std::vector<Rect> got = ChangedRects(before, after, kTile);
    EXPECT_EQ(Of(got), c.expected) << Show(got);
    // Besides the exact list, every case must also pass the general cover check.
    ExpectExactCover(before, after, got, kTile);
  }
}

// Random frames, tile sizes and changes, checked only by the cover rules, so no expected list is
// needed.
TEST(ChangedRects, ScatteredChangesAreCoveredExactly) {
  // A fixed seed makes every round the same on each run, so a failing round number can be
  // replayed.
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    // Width 1-40, height 1-30 and tile 1-9, so a tile can be larger than the whole frame and then
    // one clipped tile covers it.
    const int w = 1 + static_cast<int>(random() % 40), h = 1 + static_cast<int>(random() % 30);
    const int tile = 1 + static_cast<int>(random() % 9);
    Bitmap before(w, h, kWhite);
    // The before frame holds only the values 0, 1 and 2, so writing 0xABCDEF below always really
    // changes a pixel.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) before.SetPixel(x, y, random() % 3);
    Bitmap after = before;
    // The count may be zero, which must give no rectangles; a pixel picked twice is just one
    // change.
    const int changes = static_cast<int>(random() % 12);
    for (int i = 0; i < changes; ++i)
      after.SetPixel(static_cast<int>(random() % w), static_cast<int>(random() % h), 0xABCDEF);
    SCOPED_TRACE(::testing::Message() << "round " << round);
    ExpectExactCover(before, after, ChangedRects(before, after, tile), tile);
  }
}

// When the sizes differ, the after frame is returned whole as one rectangle; when it is empty,
// nothing is returned.
TEST(ChangedRects, FramesOfDifferentSizesAreAllNew) {
  const Bitmap small(4, 4, kWhite), large(6, 5, kWhite);
  EXPECT_EQ(Of(ChangedRects(small, large)), (Corners{{0, 0, 6, 5}}));
  EXPECT_EQ(Of(ChangedRects(Bitmap(), small)), (Corners{{0, 0, 4, 4}}));
  EXPECT_TRUE(ChangedRects(small, Bitmap()).empty());
}

// When the frames differ only inside an area, looking at the tiles that meet the
// area finds what looking at the whole frame finds, wherever the area lies on the grid.
TEST(ChangedRects, LookingOnlyAtTheDamagedAreaFindsTheSame) {
  // A different fixed seed from the scattered test, so both are reproducible but exercise
  // different frames.
  std::mt19937 random(11);
  for (int round = 0; round < 60; ++round) {
    const int w = 1 + static_cast<int>(random() % 40), h = 1 + static_cast<int>(random() % 30);
    const int tile = 1 + static_cast<int>(random() % 9);
    // The area's corner lies anywhere in the frame, so it is mostly not on a tile boundary.
    const int l = static_cast<int>(random() % w), t = static_cast<int>(random() % h);
    // Right is l+1 to w and bottom t+1 to h: the area always has at least one pixel and stays
    // inside the frame, so the modulo divisors below are never zero.
    const Rect area{l, t, l + 1 + static_cast<int>(random() % (w - l)), t + 1 + static_cast<int>(random() % (h - t))};
    Bitmap before(w, h, kWhite);
    Bitmap after = before;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i)
      after.SetPixel(area.left + static_cast<int>(random() % area.Width()),
                     area.top + static_cast<int>(random() % area.Height()), 0xABCDEF);
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const std::vector<Rect> got = ChangedRects(before, after, area, tile);
    // The area-limited call must give the very same list, in the same order, as a scan of the
    // whole frame.
    EXPECT_EQ(Of(got), Of(ChangedRects(before, after, tile))) << Show(got);
  }
}
