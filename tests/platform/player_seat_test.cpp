// The player's seat, the same on every backend: which window is the main one and
// which box is open, that only a shown window can be clicked, that clicks, keys
// and close requests take the backend's own road to the control, and how the
// player's next moment is merged with the loop's deadline. Each test program
// runs these on the backends it lists (seat_backends.h).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/player_seat.h"
#include "platform/widgets.h"
#include "seat_backends.h"

using namespace platform;

namespace {

const FontSpec kFont{"ＭＳ Ｐゴシック", 12, false};

// A top-level window that the test may close, as the program closes its own.
struct Window : TopLevelWindow {
  using TopLevelWindow::Close;
  using TopLevelWindow::TopLevelWindow;
};

// A form with two buttons that count their clicks.
struct CountingForm {
  explicit CountingForm(const std::string& name)
      : window(name, TopLevelWindow::Kind::kForm, name, 200, 120),
        a(window, "a", {10, 10, 90, 50}, "a", kFont),
        b(window, "b", {110, 10, 190, 50}, "b", kFont) {
    a.onClick = [this] { ++aClicks; };
    b.onClick = [this] { ++bClicks; };
  }
  Window window;
  PushButton a, b;
  int aClicks = 0, bClicks = 0;
};

// A box with its OK button, as a message box has.
struct Box {
  Box() : window("box", TopLevelWindow::Kind::kMessageBox, "box", 120, 80), ok(window, "OK", {30, 40, 90, 64}, "OK", kFont) {
    ok.onClick = [this] { ++okClicks; };
  }
  Window window;
  PushButton ok;
  int okClicks = 0;
};

// A player that answers Idle with a set moment, and counts the calls.
struct FixedPlayer final : Player {
  std::optional<std::uint64_t> Idle(PlayerSeat&) override {
    ++calls;
    return next;
  }
  bool Finished() const override { return finished; }
  std::optional<std::uint64_t> next;
  bool finished = false;
  int calls = 0;
};

class PlayerSeatTest : public ::testing::TestWithParam<SeatBackend> {
 protected:
  void SetUp() override {
    std::string why;
    auto backend = GetParam().make(why);
    if (!backend) GTEST_SKIP() << why;
    Install(std::move(backend));
    seat_ = CurrentBackend().Seat();
    ASSERT_NE(seat_, nullptr);
  }
  void TearDown() override {
    if (Installed()) Uninstall();
  }
  // Lets the program handle everything that has arrived (the real window's
  // input goes through SDL's queue first).
  void Settle() {
    for (int quiet = 0; quiet < 3;)
      quiet = Loop().Step(false) ? 0 : quiet + 1;
  }
  PlayerSeat& Seat() { return *seat_; }
  PlayerSeat* seat_ = nullptr;
};

}  // namespace

TEST_P(PlayerSeatTest, TheMainWindowIsTheFirstFormShownAndTheOpenBoxTheNewest) {
  EXPECT_EQ(Seat().MainWindow(), nullptr);
  CountingForm made1st("made1st"), made2nd("made2nd");
  made2nd.window.Show();  // shown first, though made after the other
  made1st.window.Show();
  EXPECT_EQ(Seat().MainWindow(), &made2nd.window);
  EXPECT_EQ(Seat().OpenBox(), nullptr);
  Box older, newer;
  older.window.Show();
  newer.window.Show();
  EXPECT_EQ(Seat().OpenBox(), &newer.window);
  EXPECT_EQ(Seat().MainWindow(), &made2nd.window) << "a box is never the main window";
  newer.window.Close();
  EXPECT_EQ(Seat().OpenBox(), &older.window);
  made2nd.window.Close();
  EXPECT_EQ(Seat().MainWindow(), &made1st.window);
}

TEST_P(PlayerSeatTest, OnlyAShownWindowsControlCanBeClickedAndTheClickReachesIt) {
  CountingForm form("form");
  EXPECT_FALSE(Seat().ClickControl(form.window, "a")) << "the window is not shown";
  form.window.Show();
  Settle();
  EXPECT_FALSE(Seat().ClickControl(form.window, "nosuch"));
  EXPECT_TRUE(Seat().ClickControl(form.window, "b"));
  Settle();
  EXPECT_EQ(form.aClicks, 0);
  EXPECT_EQ(form.bClicks, 1);
  EXPECT_EQ(form.window.Focus(), &form.b) << "the click came as a mouse press, which moves the focus";
  form.window.Close();
  EXPECT_FALSE(Seat().ClickControl(form.window, "b")) << "the window is closed";
  Settle();
  EXPECT_EQ(form.bClicks, 1);
}

TEST_P(PlayerSeatTest, KeysGoToTheOpenBoxElseTheMainWindow) {
  EXPECT_FALSE(Seat().PressKey(Key::kSpace)) << "no window is shown";
  CountingForm form("form");
  form.window.Show();
  form.window.FocusFirst();
  Settle();
  ASSERT_TRUE(Seat().PressKey(Key::kTab));
  ASSERT_TRUE(Seat().PressKey(Key::kSpace));
  Settle();
  EXPECT_EQ(form.window.Focus(), &form.b);
  EXPECT_EQ(form.bClicks, 1);
  ASSERT_TRUE(Seat().PressKey(Key::kTab, true));  // shift+tab: back to a
  ASSERT_TRUE(Seat().PressKey(Key::kEnter));
  Settle();
  EXPECT_EQ(form.aClicks, 1);

  Box box;
  box.window.Show();
  box.window.FocusFirst();
  Settle();
  ASSERT_TRUE(Seat().PressKey(Key::kSpace));
  Settle();
  EXPECT_EQ(box.okClicks, 1);
  EXPECT_EQ(form.aClicks + form.bClicks, 2) << "the key went to the form behind the box";
}

TEST_P(PlayerSeatTest, ACloseRequestClosesTheWindowAsItsCloseButtonWould) {
  CountingForm form("form");
  form.window.Show();
  Settle();
  bool asked = false;
  form.window.onCloseRequest = [&] {
    asked = true;
    form.window.Close();
  };
  Seat().RequestClose(form.window);
  Settle();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(form.window.Shown());
  EXPECT_EQ(Seat().MainWindow(), nullptr);
}

TEST_P(PlayerSeatTest, ThePlayersNextMomentIsMergedWithTheLoopsDeadline) {
  CountingForm form("form");
  form.window.Show();
  Settle();
  FixedPlayer player;
  const std::uint32_t deadline = TimeMs() + 1000;
  EXPECT_EQ(Seat().AskPlayer(deadline), deadline) << "nobody is seated";
  Seat().SetPlayer(&player);
  const std::uint64_t now = Seat().Now();
  struct Case {
    const char* what;
    std::optional<std::uint64_t> next;
    std::optional<std::uint32_t> deadline;
    std::optional<std::uint32_t> expected;
  };
  const auto low = [](std::uint64_t t) { return static_cast<std::uint32_t>(t); };
  const Case cases[] = {
      {"the player is sooner", now + 300, low(now + 1000), low(now + 300)},
      {"the deadline is sooner", now + 3000, low(now + 1000), low(now + 1000)},
      {"no deadline", now + 300, std::nullopt, low(now + 300)},
      {"the player waits for something else", std::nullopt, low(now + 1000), low(now + 1000)},
      {"neither", std::nullopt, std::nullopt, std::nullopt},
      // Asked again at once, having done nothing, it would spin the loop.
      {"the player asks for a moment that has come", now, low(now + 1000), low(now + 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player.next = c.next;
    EXPECT_EQ(Seat().AskPlayer(c.deadline), c.expected);
  }
  Seat().SetPlayer(nullptr);
  const int calls = player.calls;
  Seat().AskPlayer(std::nullopt);
  EXPECT_EQ(player.calls, calls) << "an unseated player is not asked";
}

TEST_P(PlayerSeatTest, ThePlayersEndClosesTheMainWindowOnlyWhenAsked) {
  for (const bool closeAtEnd : {false, true}) {
    SCOPED_TRACE(closeAtEnd ? "closing at the end" : "leaving the window open");
    CountingForm form("form");
    form.window.Show();
    Settle();
    FixedPlayer player;
    player.finished = true;
    Seat().SetPlayer(&player, closeAtEnd);
    Seat().AskPlayer(std::nullopt);
    Seat().AskPlayer(std::nullopt);  // the end is acted on once
    Settle();
    Seat().SetPlayer(nullptr);
    EXPECT_EQ(form.window.Shown(), !closeAtEnd);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, PlayerSeatTest, ::testing::ValuesIn(SeatBackends()),
                         [](const auto& info) { return std::string(info.param.name); });
