// Repainting only what was invalidated: the frame must come out as a whole
// repaint would make it, and the rectangle handed to the backend must hold
// every pixel that changed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/widgets.h"

using namespace platform;

namespace {

const FontSpec kFont{"ＭＳ Ｐゴシック", 12, false};

// A picture whose every pixel differs from its neighbours, so that a wrong
// column or row of a stretch shows.
Bitmap Pattern(int width, int height, Color seed) {
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, (seed + static_cast<Color>(x) * 0x0A0B07 + static_cast<Color>(y) * 0x130517) & 0xFFFFFF);
  return b;
}

// A window whose controls overlap: a stretched picture (37 x 23 shown at
// 120 x 60, not a whole ratio), an unstretched one larger than its bounds, and
// three buttons, `low` below `mid` and `top`, which do not meet each other.
struct Scene {
  TopLevelWindow window{"scene", TopLevelWindow::Kind::kForm, "", 160, 100};
  ImageControl under{window, "under", {0, 0, 120, 60}, true};
  ImageControl over{window, "over", {90, 20, 150, 70}, false};
  PushButton low{window, "low", {10, 50, 70, 80}, "Low", kFont};
  PushButton mid{window, "mid", {60, 40, 100, 90}, "Mid", kFont};
  PushButton top{window, "top", {20, 75, 50, 98}, "Top", kFont};
  Scene() {
    under.Picture() = Pattern(37, 23, 0x102030);
    over.Picture() = Pattern(70, 70, 0x405060);
  }
};

using Step = std::function<void(Scene&)>;

struct Case {
  const char* what;
  std::vector<Step> steps;  // each followed by a repaint
  Rect mostDamaged;         // the last repaint stays inside this
};

std::string Show(Rect r) {
  std::ostringstream s;
  s << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
  return s.str();
}

bool Inside(Rect inner, Rect outer) { return inner.Empty() || Intersection(inner, outer) == inner; }

}  // namespace

using PartialPaint = HeadlessTest;

TEST_F(PartialPaint, EqualsAWholeRepaintAndReportsEveryChangedPixel) {
  const Rect whole{0, 0, 160, 100};
  const std::vector<Case> cases = {
      {"a corner of the stretched picture drawn on",
       {[](Scene& s) { s.under.FillEllipse({0, 0, 5, 4}); }},
       {0, 0, 17, 11}},
      // Maps to the control's x 81..98, y 49..58: under `mid` and `over`, clear of `low`.
      {"a picture drawn on under a button that overlaps a lower one",
       {[](Scene& s) { s.under.FillRect({25, 19, 30, 22}); }},
       {10, 20, 150, 98}},
      {"text on the picture",
       {[](Scene& s) { s.under.TextOut(30, 2, "Ab"); }},
       {0, 0, 120, 60}},
      {"a part stretched from the other picture",
       {[](Scene& s) { s.over.StretchFrom(s.under, {3, 20, 9, 4}, {50, 10, 80, 45}); }},
       {90, 20, 150, 98}},
      {"a button's caption changed",
       {[](Scene& s) { s.top.SetCaption("Changed"); }},
       {10, 40, 100, 98}},
      {"a control hidden",
       {[](Scene& s) { s.over.SetVisible(false); }},
       {10, 20, 150, 98}},
      {"a hidden control shown again", {[](Scene& s) { s.low.SetVisible(false); }, [](Scene& s) { s.low.SetVisible(true); }},
       {10, 40, 100, 98}},
      {"the focus moved and a button pressed",
       {[](Scene& s) { s.window.SetFocus(&s.mid); }, [](Scene& s) { s.window.SetFocus(&s.low); },
        [](Scene& s) { s.low.KeyDown(Key::kSpace); }},
       {10, 40, 100, 98}},
      {"several changes before one repaint",
       {[](Scene& s) {
         s.under.FillEllipse({33, 0, 37, 3});
         s.low.SetEnabled(false);
       }},
       {0, 0, 120, 98}},
      {"the whole window invalidated after drawing the picture behind its back",
       {[](Scene& s) {
         s.under.Picture().Fill({0, 0, 37, 23}, 0x336699);
         s.window.Invalidate();
       }},
       whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene partial;
    partial.window.Show();
    partial.window.PaintNow();
    for (const Step& step : c.steps) {
      const Bitmap before = partial.window.Frame();
      step(partial);
      ASSERT_TRUE(partial.window.Dirty());
      partial.window.PaintNow();
      const Rect damaged = Backend().LastDamaged();
      const Bitmap& after = partial.window.Frame();
      for (int y = 0; y < after.Height(); ++y)
        for (int x = 0; x < after.Width(); ++x)
          if (before.Pixel(x, y) != after.Pixel(x, y)) {
            ASSERT_TRUE(damaged.Contains(x, y)) << "pixel " << x << "," << y << " changed outside " << Show(damaged);
          }
    }
    EXPECT_TRUE(Inside(Backend().LastDamaged(), c.mostDamaged)) << Show(Backend().LastDamaged());

    Scene fresh;
    for (const Step& step : c.steps) step(fresh);
    fresh.window.Show();
    fresh.window.PaintNow();
    EXPECT_EQ(Backend().LastDamaged(), whole);
    int wrong = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 160; ++x)
        if (partial.window.Frame().Pixel(x, y) != fresh.window.Frame().Pixel(x, y) && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " differs from a whole repaint";
  }
}

// A clipped stretch gives each pixel what the whole stretch gives it, for
// enlarging, shrinking and mirrored copies alike.
TEST(StretchCopyClipped, MatchesTheWholeCopyInsideTheClipAndLeavesTheRest) {
  const Bitmap source = Pattern(37, 23, 0x010203);
  struct Clipped {
    const char* what;
    Rect src, dst, clip;
  };
  const Clipped cases[] = {
      {"enlarged by a fraction", {0, 0, 37, 23}, {0, 0, 120, 60}, {17, 9, 61, 40}},
      {"shrunk", {0, 0, 37, 23}, {5, 5, 25, 17}, {6, 0, 19, 12}},
      {"mirrored top to bottom", {2, 20, 30, 3}, {0, 0, 100, 50}, {33, 1, 70, 49}},
      {"clip reaching past the bitmap", {0, 0, 37, 23}, {-10, -4, 110, 56}, {-20, -20, 50, 30}},
  };
  for (const Clipped& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap wholeCopy(100, 60, kBlack), clipped(100, 60, kBlack);
    StretchCopy(source, c.src, wholeCopy, c.dst);
    StretchCopy(source, c.src, clipped, c.dst, c.clip);
    int wrong = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x) {
        const Color expected = c.clip.Contains(x, y) ? wholeCopy.Pixel(x, y) : kBlack;
        if (clipped.Pixel(x, y) != expected && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
  }
}
