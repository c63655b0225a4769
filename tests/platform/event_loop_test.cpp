// The loop's rules, on the virtual clock: timer floor and coalescing, what a Sleep
// holds back, what a modal box lets through, and message delivery.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "headless_fixture.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/message_box.h"
#include "platform/timer.h"
#include "platform/widgets.h"
#include "platform/window.h"

using namespace platform;

namespace {

class TestForm : public TopLevelWindow {
 public:
  TestForm() : TopLevelWindow("Form1", Kind::kForm, "test", 200, 100),
               a(*this, "a", {0, 0, 100, 50}, "A", {"ＭＳ Ｐゴシック", 12, false}),
               b(*this, "b", {100, 0, 200, 50}, "B", {"ＭＳ Ｐゴシック", 12, false}) {
    a.SetTabOrder(1);
    b.SetTabOrder(0);
    Show();
  }
  PushButton a, b;
};

// Runs the loop until virtual time reaches `until` (the loop never stalls while a timer runs).
void RunUntilTime(HeadlessBackend& backend, std::uint64_t until) {
  while (backend.Now() < until) Loop().Step(true);
}

}  // namespace

using EventLoopTest = HeadlessTest;

TEST_F(EventLoopTest, FastTimersTickAtMostEveryTenMilliseconds) {
  int ticks = 0;
  Timer fast("fast", 1, true, [&] { ++ticks; });
  RunUntilTime(Backend(), 1000);
  EXPECT_EQ(ticks, 99);  // due at 10, 20, ... 990; the 1000 ms tick is not yet run
}

TEST_F(EventLoopTest, TicksMissedDuringASleepDoNotPileUp) {
  int ticks = 0;
  bool slept = false;
  Timer t("t", 30, true, [&] {
    ++ticks;
    if (!slept) {
      slept = true;
      Sleep(1000);  // a scene's pause: 33 periods go by without a tick
    }
  });
  RunUntilTime(Backend(), 1100);
  // One tick at 30 (which sleeps to 1030), one right after, then every 30 ms: 1060, 1090.
  EXPECT_EQ(ticks, 4);
}

TEST_F(EventLoopTest, PostedMessagesGoBeforeInputRepaintsAndTicks) {
  std::vector<std::string> order;
  ASSERT_TRUE(RegisterWindowClass("Probe", [&](WindowHandle, std::uint32_t msg, std::uintptr_t, std::intptr_t) {
    order.push_back("message " + std::to_string(msg));
    return std::intptr_t{0};
  }));
  TestForm form;
  form.a.onClick = [&] { order.push_back("click"); };
  Timer t("t", 10, true, [&] { order.push_back("tick"); });
  Backend().Advance(20);  // the timer is due
  Backend().ClickControl(form, "a");
  const WindowHandle w = CreateHiddenWindow("Probe");
  PostMessage(w, 0x400, 0, 0);
  while (order.size() < 3) Loop().Step(true);
  EXPECT_EQ(order, (std::vector<std::string>{"message 1024", "click", "tick"}));
}

TEST_F(EventLoopTest, ClicksMadeDuringASleepAreHandledAfterwardsOneByOne) {
  TestForm form;
  std::vector<std::uint64_t> handledAt;
  form.a.onClick = [&] {
    handledAt.push_back(Backend().Now());
    Sleep(100);
  };
  // Three clicks arrive while the first handler sleeps.
  Backend().ClickControl(form, "a");
  Loop().Step(false);  // mouse down
  Loop().Step(false);  // mouse up: the handler runs and sleeps
  ASSERT_EQ(handledAt.size(), 1u);
  for (int i = 0; i < 3; ++i) Backend().ClickControl(form, "a");
  while (handledAt.size() < 4) ASSERT_TRUE(Loop().Step(false));
  EXPECT_EQ(handledAt, (std::vector<std::uint64_t>{0, 100, 200, 300}));
}

TEST_F(EventLoopTest, ABoxDropsClicksOnTheMainWindowWhileTimersTick) {
  TestForm form;
  int clicks = 0, ticksWithBox = 0;
  form.a.onClick = [&] {
    ++clicks;
    ShowMessageBox("hello");
  };
  Timer t("t", 30, true, [&] {
    TopLevelWindow* box = Backend().OpenBox();
    if (!box) return;
    ++ticksWithBox;
    if (ticksWithBox == 2) Backend().ClickControl(form, "a");  // dropped: the form is disabled
    if (ticksWithBox >= 5) Backend().ClickControl(*box, "OK");
  });
  Backend().ClickControl(form, "a");
  while (ticksWithBox < 5 || Backend().OpenBox()) Loop().Step(true);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ticksWithBox, 5);  // the timer ticked all the while the box was open
  EXPECT_TRUE(form.Enabled());
  // After the box the form takes clicks again.
  Backend().ClickControl(form, "a");
  Loop().Step(false);
  Loop().Step(false);  // the second box opens and closes at the next tick
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(ticksWithBox, 6);
}

TEST_F(EventLoopTest, KeyboardFocusStartsAtTheLowestTabOrderAndMovesWithTab) {
  TestForm form;
  form.FocusFirst();
  EXPECT_EQ(form.Focus(), &form.b);
  int a = 0, b = 0;
  form.a.onClick = [&] { ++a; };
  form.b.onClick = [&] { ++b; };
  auto key = [&](Key k, bool shift = false) {
    for (auto kind : {InputEvent::Kind::kKeyDown, InputEvent::Kind::kKeyUp}) {
      InputEvent e;
      e.kind = kind;
      e.window = form.Handle();
      e.key = k;
      e.shift = shift;
      form.HandleInput(e);
    }
  };
  key(Key::kSpace);
  key(Key::kTab);
  EXPECT_EQ(form.Focus(), &form.a);
  key(Key::kEnter);
  key(Key::kTab, true);
  EXPECT_EQ(form.Focus(), &form.b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  // A disabled button neither clicks nor keeps the focus in the tab cycle.
  form.a.SetEnabled(false);
  key(Key::kTab);
  EXPECT_EQ(form.Focus(), &form.b);
}

TEST_F(EventLoopTest, WindowClassesAndHiddenWindows) {
  int received = 0;
  WindowProc proc = [&](WindowHandle, std::uint32_t, std::uintptr_t w, std::intptr_t) {
    received += static_cast<int>(w);
    return std::intptr_t{0};
  };
  ASSERT_TRUE(RegisterWindowClass("WavMix32", proc));
  EXPECT_FALSE(RegisterWindowClass("WavMix32", proc));
  EXPECT_EQ(LastError(), kErrorClassAlreadyExists);
  EXPECT_EQ(CreateHiddenWindow("NoSuchClass"), 0u);

  const WindowHandle w = CreateHiddenWindow("WavMix32");
  ASSERT_NE(w, 0u);
  PostMessage(w, kMsgWaveOutDone, 1, 0);
  PostMessage(w, kMsgWaveOutDone, 2, 0);
  Loop().Step(false);
  EXPECT_EQ(received, 1);
  // Destroying a window drops what was still queued for it.
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  while (Loop().Step(false)) {
  }
  EXPECT_EQ(received, 1);
}

TEST_F(EventLoopTest, MessagesPostedFromAnotherThreadAllArrive) {
  std::atomic<int> received{0};
  ASSERT_TRUE(RegisterWindowClass("Counter", [&](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    ++received;
    return std::intptr_t{0};
  }));
  const WindowHandle w = CreateHiddenWindow("Counter");
  std::thread poster([w] {
    for (int i = 0; i < 2000; ++i) PostMessage(w, 0x400, 0, 0);
  });
  poster.join();
  while (Loop().Step(false)) {
  }
  EXPECT_EQ(received.load(), 2000);
}

TEST_F(EventLoopTest, AnErrorInAHandlerIsReportedAndTheLoopGoesOn) {
  TestForm form;
  form.a.onClick = [] { throw std::runtime_error("Cannot open picture cg/x.bmp"); };
  Backend().ClickControl(form, "a");
  Timer closer("closer", 10, true, [&] {
    if (TopLevelWindow* box = Backend().OpenBox()) Backend().ClickControl(*box, "OK");
  });
  while (Traced({"\"ev\":\"box_closed\""}).empty()) Loop().Step(true);
  const auto boxes = Traced({"\"ev\":\"box\"", "\"kind\":\"error\""});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Cannot open picture cg/x.bmp.\""), std::string::npos);
}

TEST(ErrorBoxText, AddsAFullStopWhenTheLastCharacterSortsAfterIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"File not found", "File not found."},
      {"Done.", "Done."},
      {"Why?", "Why?."},                    // '?' sorts after '.'
      {"Ends with a dash -", "Ends with a dash -"},  // '-' sorts before it
      {"", ""},
      {"ファイルがありません", "ファイルがありません."},
      {"x 1", "x 1."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ErrorBoxText(in), out) << in;
}
