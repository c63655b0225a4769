// The real backend without a display: SDL's dummy video and audio drivers, our
// windows and controls, real fonts, and input arriving as SDL events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "platform/auto_player.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/font.h"
#include "platform/message_box.h"
#include "platform/sdl/freetype_fonts.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/timer.h"
#include "platform/utf8.h"
#include "platform/widgets.h"

using namespace platform;

namespace {

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL's dummy drivers need nothing; the text needs a Japanese font.
    if (!FreeTypeFonts::JapaneseFontInstalled()) GTEST_SKIP() << "no font with Japanese glyphs is installed";
    Install(std::make_unique<SdlBackend>(SdlOptions{2, ""}));
  }
  void TearDown() override {
    if (Installed()) Uninstall();
  }
};

// Pixels of `ink` inside `r`.
int Count(const Bitmap& b, Rect r, Color ink) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += b.Pixel(x, y) == ink;
  return n;
}

}  // namespace

TEST_F(SdlBackendTest, JapaneseCaptionsAreDrawnWithRealGlyphs) {
  TopLevelWindow form("Form1", TopLevelWindow::Kind::kForm, "t", 301, 264);
  PushButton start(form, "start_b", {0, 204, 269, 261}, "ＳＴＡＲＴボタン", {"ＭＳ Ｐゴシック", 19, true});
  form.Show();
  form.PaintNow();
  const int ink = Count(form.Frame(), start.Bounds(), kWindowText);
  EXPECT_GT(ink, 150) << "the caption left too few dark pixels";

  // Each katakana draws its own shape, not the same empty box as a character no font has.
  auto face = Fonts().Face("ＭＳ ゴシック", PointsToPixels(8), false);
  auto shape = [&](char32_t c) {
    Bitmap b(16, 16, kWhite);
    face->Draw(b, 0, 0, std::u32string(1, c), kBlack);
    return b.Pixels();
  };
  const auto missing = shape(U'\U0010FFFD');
  for (char32_t c : {U'ボ', U'タ', U'ン', U'宇', U'ｵ'}) {
    EXPECT_NE(shape(c), missing) << static_cast<std::uint32_t>(c);
    EXPECT_NE(shape(c), std::vector<Color>(16 * 16, kWhite)) << static_cast<std::uint32_t>(c);
  }
  // "ＭＳ ゴシック" maps to a fixed-pitch face and "ＭＳ Ｐゴシック" to a proportional one.
  EXPECT_EQ(face->Measure(U"i"), face->Measure(U"W"));
  EXPECT_LT(face->Measure(U"W"), face->Measure(U"宇"));
  auto proportional = Fonts().Face("ＭＳ Ｐゴシック", PointsToPixels(9), false);
  EXPECT_LT(proportional->Measure(U"i"), proportional->Measure(U"W"));
}

TEST_F(SdlBackendTest, MouseClicksArriveAsSdlEventsAtTheWindowsScale) {
  TopLevelWindow form("Form1", TopLevelWindow::Kind::kForm, "t", 301, 264);
  PushButton start(form, "start_b", {0, 204, 269, 261}, "START", {"ＭＳ Ｐゴシック", 19, true});
  int clicks = 0;
  start.onClick = [&] { ++clicks; };
  form.Show();
  // The SDL window is the only one: find it through its id.
  Uint32 id = 0;
  for (Uint32 candidate = 1; candidate < 16 && !id; ++candidate)
    if (SDL_GetWindowFromID(candidate)) id = candidate;
  ASSERT_NE(id, 0u);
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100 * 2;  // screen pixels at scale 2
    e.button.y = 230 * 2;
    SDL_PushEvent(&e);
  }
  for (int i = 0; i < 10 && clicks == 0; ++i) Loop().Step(false);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form.Focus(), &start);
}

// Only what changed is sent to the window, yet after any sequence of frames the
// window holds exactly the last one, enlarged: changes, a change undone, a change
// elsewhere, and a frame that changes nothing.
TEST_F(SdlBackendTest, TheWindowHoldsTheLastFrameAfterPartialUpdates) {
  TopLevelWindow form("Form1", TopLevelWindow::Kind::kForm, "t", 301, 264);
  ImageControl picture(form, "cg", {0, 0, 300, 200}, true);
  form.Show();
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 16 && !window; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);

  auto expectWindowShowsFrame = [&](const char* when) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
    ASSERT_NE(rgb, nullptr);
    const Bitmap& frame = form.Frame();
    int wrong = 0;
    for (int y = 0; y < frame.Height() * 2; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgb->pixels) + y * rgb->pitch);
      for (int x = 0; x < frame.Width() * 2; ++x) wrong += (row[x] & 0xFFFFFF) != frame.Pixel(x / 2, y / 2);
    }
    SDL_FreeSurface(rgb);
    EXPECT_EQ(wrong, 0) << when;
  };

  picture.Picture();  // white
  form.PaintNow();
  expectWindowShowsFrame("first frame");
  picture.Style().fillColor = 0x204080;
  picture.FillRect({10, 10, 40, 30});
  form.PaintNow();
  expectWindowShowsFrame("a rectangle drawn");
  picture.Style().fillColor = kWhite;
  picture.Style().outlineColor = kWhite;
  picture.FillRect({10, 10, 40, 30});
  form.PaintNow();
  expectWindowShowsFrame("the rectangle rubbed out");
  picture.Style().fillColor = 0x00FF00;
  picture.FillRect({120, 60, 121, 61});
  picture.FillRect({149, 99, 150, 100});
  form.PaintNow();
  expectWindowShowsFrame("two dots far apart");
  form.Invalidate();
  form.PaintNow();
  expectWindowShowsFrame("nothing changed");
}

// The automatic player at the real window: its clicks travel as SDL mouse events
// through the window's scale to the control under them (a click made by calling
// the button would not move the focus), it closes the box through the box's own
// window, and at the story's end it leaves the window open.
TEST_F(SdlBackendTest, TheAutomaticPlayerClicksThroughSdlAndLeavesTheWindowOpenAtTheEnd) {
  auto& backend = static_cast<SdlBackend&>(CurrentBackend());
  TopLevelWindow form("Form1", TopLevelWindow::Kind::kForm, "t", 301, 264);
  PushButton other(form, "other", {0, 0, 301, 200}, "other", {"ＭＳ Ｐゴシック", 12, false});
  PushButton start(form, "start_b", {0, 204, 269, 261}, "START", {"ＭＳ Ｐゴシック", 19, true});
  other.SetTabOrder(0);
  start.SetTabOrder(1);
  int presses = 0, others = 0;
  bool boxClosed = false;
  start.onClick = [&] {
    if (++presses == 1) {
      ShowMessageBox("box");
      boxClosed = true;
    } else {
      start.SetEnabled(false);
    }
  };
  other.onClick = [&] { ++others; };
  form.Show();
  form.FocusFirst();
  ASSERT_EQ(form.Focus(), &other);
  // A timer bounds each wait, so the loop keeps asking the player after the end.
  Timer heartbeat("heartbeat", 20, true, [] {});

  AutoPlayer player("start_b");
  backend.SetPlayer(&player);
  // The bound only keeps a broken player from hanging the suite: the story takes
  // two presses and one box, under a second and a half.
  const std::uint32_t began = TimeMs();
  while (!player.Finished() && TimeMs() - began < 20000) Loop().Step(true);
  ASSERT_TRUE(player.Finished());
  const std::uint32_t finishedAt = TimeMs();
  while (TimeMs() - finishedAt < 300) Loop().Step(true);
  backend.SetPlayer(nullptr);

  EXPECT_EQ(presses, 2);
  EXPECT_TRUE(boxClosed);
  EXPECT_EQ(others, 0);
  EXPECT_EQ(form.Focus(), &start) << "the press did not come as a mouse click";
  EXPECT_TRUE(form.Shown());
  EXPECT_FALSE(Loop().QuitRequested());
}
