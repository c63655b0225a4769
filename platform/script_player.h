// A player that follows a script: the input of a headless run, made at the
// moments the script names on the program's clock.
#pragma once
#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/player_seat.h"

namespace platform {

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One command a line ('#' starts a comment):
//   press [N]      click the main button N times (default 1)
//   click NAME     click a control of the main window by its name
//   key NAME       space, enter, tab, shift+tab or escape on the active window
//   ok             close the open box with its OK button
//   wait MS        let MS virtual milliseconds pass
//   close          close the main window
//   shot FILE      once the program waits for input, write the newest window's
//                  client area (the open box, else the main window) to FILE as a
//                  binary PPM picture
// Commands take effect at the player's moment: input made while the program
// sleeps waits, as it would for a player. `ok` waits for the box that the input
// before it opens (and is skipped when none can open). The player has finished
// once the last command is done and its wait is over.
class ScriptPlayer final : public Player {
 public:
  // `pressTarget` is the control that `press` clicks. Throws ScriptError for a
  // line it cannot read, naming the line.
  ScriptPlayer(std::istream& script, std::string pressTarget);

  std::optional<std::uint64_t> Idle(PlayerSeat& seat) override;
  void DuringSleep(PlayerSeat& seat, std::uint64_t from, std::uint64_t to) override;
  bool Finished() const override { return finished_; }

 private:
  struct Command {
    enum class Op { kPress, kClick, kKey, kOk, kWait, kClose, kShot } op;
    std::string name;
    Key key = Key::kNone;
    bool shift = false;
    std::uint64_t count = 1;
    int line = 0;
  };
  // Carries out the commands due up to `upTo`; `idle` says the program is waiting
  // for input rather than sleeping.
  void RunDue(PlayerSeat& seat, std::uint64_t upTo, bool idle);

  std::vector<Command> commands_;
  std::size_t next_ = 0;
  std::uint64_t at_ = 0;  // the player's clock: when the next command happens
  std::string pressTarget_;
  bool finished_ = false;
};

}  // namespace platform
