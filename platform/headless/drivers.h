// The two players of a headless run: one that follows a script, one that plays
// the story to its end by itself.
#pragma once
#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/auto_player.h"
#include "platform/headless/headless_backend.h"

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
// before it opens (and is skipped when none can open). When the script ends the
// main window is closed.
class ScriptDriver final : public HeadlessDriver {
 public:
  // `pressTarget` is the control that `press` clicks.
  ScriptDriver(std::istream& script, std::string pressTarget);

  std::optional<std::uint64_t> Idle(HeadlessBackend& backend, std::uint64_t now) override;
  void DuringSleep(HeadlessBackend& backend, std::uint64_t from, std::uint64_t to) override;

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
  void RunDue(HeadlessBackend& backend, std::uint64_t upTo, bool idle);

  std::vector<Command> commands_;
  std::size_t next_ = 0;
  std::uint64_t at_ = 0;  // the player's clock: when the next command happens
  std::string pressTarget_;
  bool closed_ = false;
};

// Plays to the end with an AutoPlayer on the virtual clock, then closes the main
// window, so that the run ends by itself.
class AutoDriver final : public HeadlessDriver {
 public:
  explicit AutoDriver(std::string pressTarget);
  std::optional<std::uint64_t> Idle(HeadlessBackend& backend, std::uint64_t now) override;
  const AutoPlayer& Player() const { return player_; }

 private:
  AutoPlayer player_;
  bool closed_ = false;
};

}  // namespace platform
