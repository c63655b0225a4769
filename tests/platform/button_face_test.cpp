// The push button's face: where its focus rectangle goes.
#include <gtest/gtest.h>

#include <string>

#include "headless_fixture.h"
#include "platform/widgets.h"

using namespace platform;

namespace {

struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  void Add(int x, int y) {
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
  }
  bool Empty() const { return right < 0; }
};

struct Case {
  const char* what;
  Rect button;
  const char* caption;
  bool isDefault;
  Box expectedDots;
};

}  // namespace

using ButtonFace = HeadlessTest;

// The headless faces draw each letter as a block: at 13 pixels, "Ab." is 21
// pixels wide with ink in all but the outer columns of each letter.
TEST_F(ButtonFace, TheFocusRectangleKeepsClearOfTheCaption) {
  const Case cases[] = {
      {"a wide button keeps it 4 pixels in", {0, 0, 100, 30}, "START", false, {4, 4, 96, 26}},
      {"a narrow button takes it round the caption", {0, 0, 24, 40}, "Ab.", false, {1, 4, 22, 36}},
      {"inside the default button's black frame", {0, 0, 26, 40}, "Ab.", true, {2, 4, 23, 36}},
      {"a low button takes it round the caption's height too", {0, 0, 100, 19}, "START", false, {4, 3, 96, 17}},
  };
  const FontSpec font{"ＭＳ Ｐゴシック", 13, true};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap plain(c.button.right, c.button.bottom, kWhite), focused = plain;
    PaintButtonFace(plain, c.button, c.caption, font, false, false, true, c.isDefault);
    PaintButtonFace(focused, c.button, c.caption, font, false, true, true, c.isDefault);
    Box dots, ink;
    for (int y = 0; y < plain.Height(); ++y)
      for (int x = 0; x < plain.Width(); ++x) {
        if (plain.Pixel(x, y) != focused.Pixel(x, y)) dots.Add(x, y);
        // Only the caption is drawn in the text colour inside the bevel.
        if (plain.Pixel(x, y) == kWindowText && x > 1 && y > 1 && x < plain.Width() - 2 && y < plain.Height() - 2)
          ink.Add(x, y);
      }
    ASSERT_FALSE(ink.Empty());
    EXPECT_EQ(std::vector<int>({dots.left, dots.top, dots.right, dots.bottom}),
              std::vector<int>({c.expectedDots.left, c.expectedDots.top, c.expectedDots.right, c.expectedDots.bottom}));
    // Surrounded: the rectangle's lines pass outside the ink on every side.
    EXPECT_LT(dots.left, ink.left);
    EXPECT_LT(dots.top, ink.top);
    EXPECT_GT(dots.right, ink.right);
    EXPECT_GT(dots.bottom, ink.bottom);
  }
}
