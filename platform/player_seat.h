// The player's seat: what a player sees of the program and what a player can do
// to it, the same on every backend. A player (the automatic player, a headless
// script) sits at the seat; the backend supplies only its clock and the road its
// own input takes, so that the player's input arrives as a person's would.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/input.h"

namespace platform {

class PlayerSeat;
class TopLevelWindow;

// Whoever sits at the seat. The calls come on the GUI thread.
class Player {
 public:
  virtual ~Player() = default;
  // The program waits for input: act through `seat`, and say when to be asked
  // again (nothing: only when something else happens first).
  virtual std::optional<std::uint64_t> Idle(PlayerSeat& seat) = 0;
  // On a virtual clock a sleep from `from` to `to` passes at once: act as a person
  // would meanwhile (the input waits in the queue until the sleep is over).
  virtual void DuringSleep(PlayerSeat& seat, std::uint64_t from, std::uint64_t to) {
    (void)seat, (void)from, (void)to;
  }
  // Whether the player has played to the end and will do nothing more.
  virtual bool Finished() const = 0;
};

class PlayerSeat {
 public:
  virtual ~PlayerSeat() = default;

  // Milliseconds on the clock the program runs on (virtual or real); never wraps.
  virtual std::uint64_t Now() const = 0;

  // The first shown form that is still open, or nothing.
  TopLevelWindow* MainWindow() const;
  // The newest open message box, or nothing.
  TopLevelWindow* OpenBox() const;
  // Presses and releases the mouse at the middle of the named control, as a
  // person would; false when the window is not shown or has no such control.
  bool ClickControl(TopLevelWindow& window, const std::string& controlName);
  // Presses and releases `key` on the open box, else on the main window; false
  // when neither is shown.
  bool PressKey(Key key, bool shift = false);
  // Asks the window to close, as its close button would.
  void RequestClose(TopLevelWindow& window);
  // Whether input made here has yet to reach the program.
  virtual bool InputWaiting() const = 0;

  // Seats `player` (not owned; nullptr: nobody). With `closeAtEnd` the main
  // window is closed once the player has finished, which ends a headless run.
  void SetPlayer(Player* player, bool closeAtEnd = false);
  Player* SeatedPlayer() const { return player_; }

  // The program waits for input until `deadline` (an absolute NowMs value): lets
  // the player act and gives the earlier of the deadline and its next moment.
  std::optional<std::uint32_t> AskPlayer(std::optional<std::uint32_t> deadline);
  // A virtual clock's sleep passes at once: the player acts as it would meanwhile.
  void PlayerDuringSleep(std::uint64_t from, std::uint64_t to);

 protected:
  // Puts `event` on the road the backend's own input takes. False when it
  // cannot (the window has nothing to show it on).
  virtual bool Deliver(const InputEvent& event) = 0;
  // Whether the player may act yet (a page waits for the gesture that lets it be heard).
  virtual bool PlayerMayAct() const { return true; }
  // The player has just finished.
  virtual void PlayerFinished() {}

 private:
  bool Press(InputEvent event, InputEvent::Kind down, InputEvent::Kind up);

  Player* player_ = nullptr;
  bool closeAtEnd_ = false;
  bool endSeen_ = false;
};

}  // namespace platform
