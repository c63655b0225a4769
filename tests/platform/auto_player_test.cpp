// The automatic player's rhythm on the virtual clock: when it presses, when it
// closes a box, and that it stops once the button is disabled.
#include <gtest/gtest.h>

#include <vector>

#include "headless_fixture.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/auto_player.h"
#include "platform/message_box.h"
#include "platform/widgets.h"

using namespace platform;

namespace {

// A story of three presses: each press works for 300 ms; the second opens a box
// first; the third disables the button, which ends the story.
class ThreePressForm : public TopLevelWindow {
 public:
  explicit ThreePressForm(HeadlessBackend& backend)
      : TopLevelWindow("Form1", Kind::kForm, "test", 300, 200),
        start(*this, "start_b", {10, 150, 290, 190}, "START", {"ＭＳ Ｐゴシック", 12, false}),
        other(*this, "other", {10, 10, 290, 140}, "other", {"ＭＳ Ｐゴシック", 12, false}) {
    start.onClick = [this, &backend] {
      pressedAt.push_back(backend.Now());
      if (pressedAt.size() == 2) {
        ShowMessageBox("a box");
        boxClosedAt = backend.Now();
      }
      Sleep(300);
      if (pressedAt.size() == 3) start.SetEnabled(false);
    };
    other.onClick = [this] { ++otherClicks; };
    Show();
  }
  PushButton start, other;
  std::vector<std::uint64_t> pressedAt;
  std::uint64_t boxClosedAt = 0;
  int otherClicks = 0;
};

}  // namespace

using AutoPlayerTest = HeadlessTest;

TEST_F(AutoPlayerTest, PressesAfterEachReturnClosesBoxesAfterReadingThenEndsTheHeadlessRun) {
  ThreePressForm form(Backend());
  AutoPlayer player("start_b");
  Backend().SetPlayer(&player, true);
  Loop().Run();  // ends only because the seat closes the window at the story's end
  Backend().SetPlayer(nullptr);

  // 200 ms after the window first waits; then 200 ms after each press returned
  // (500 and 1500, the second after its box closed at 1200).
  EXPECT_EQ(form.pressedAt, (std::vector<std::uint64_t>{200, 700, 1700}));
  EXPECT_EQ(form.boxClosedAt, 700u + AutoPlayer::kBoxReadingMs);
  EXPECT_EQ(form.otherClicks, 0);
  EXPECT_FALSE(form.Shown()) << "the headless run closes the window once the button is disabled";
  EXPECT_EQ(Traced({"\"ev\":\"button\",\"control\":\"OK\""}).size(), 1u);
}

TEST_F(AutoPlayerTest, FinishesWithoutPressingWhenTheButtonStartsDisabled) {
  ThreePressForm form(Backend());
  form.start.SetEnabled(false);
  AutoPlayer player("start_b");
  EXPECT_EQ(player.Idle(Backend()), std::nullopt);
  EXPECT_TRUE(player.Finished());
  EXPECT_FALSE(Backend().InputWaiting());
  EXPECT_TRUE(form.Shown()) << "the player itself never closes the window";
}

namespace {

// Each press shows an error box, as a scene does when its picture is missing;
// whether the press moved the caption on decides whether pressing again can help.
class FailingPressForm : public TopLevelWindow {
 public:
  FailingPressForm(bool movesOn)
      : TopLevelWindow("Form1", Kind::kForm, "test", 300, 200),
        start(*this, "start_b", {10, 150, 290, 190}, "scene 1", {"ＭＳ Ｐゴシック", 12, false}) {
    start.onClick = [this, movesOn] {
      ++presses;
      if (movesOn) start.SetCaption("scene " + std::to_string(presses + 1));
      if (presses == 3) start.SetEnabled(false);
      ShowErrorBox("Cannot open picture cg/missing.bmp");
    };
    Show();
  }
  PushButton start;
  int presses = 0;
};

}  // namespace

TEST_F(AutoPlayerTest, StopsWhenAPressEndsInAnErrorWithoutMovingTheStoryOn) {
  for (const bool movesOn : {false, true}) {
    SCOPED_TRACE(movesOn ? "the caption changes" : "the caption stays");
    FailingPressForm form(movesOn);
    AutoPlayer player("start_b");
    Backend().SetPlayer(&player, true);
    Loop().Run();
    Backend().SetPlayer(nullptr);
    EXPECT_FALSE(form.Shown()) << "the run must end, not press forever";
    const auto& stall = player.Stalled();
    if (movesOn) {
      EXPECT_EQ(form.presses, 3) << "an error that moved the story on is no reason to stop";
      EXPECT_FALSE(stall);
    } else {
      EXPECT_EQ(form.presses, 1);
      ASSERT_TRUE(stall);
      EXPECT_EQ(stall->caption, "scene 1");
      EXPECT_EQ(stall->error, "Cannot open picture cg/missing.bmp.");
    }
  }
}
