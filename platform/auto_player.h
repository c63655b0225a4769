// The automatic player: plays the story to its end by itself, through the same
// input a person would make, on whichever backend it sits at.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/player_seat.h"
#include "platform/types.h"

namespace platform {

// Closes each box 500 ms after it opens (with its OK button) and clicks
// `pressTarget` 200 ms after the previous click has been handled (the first one
// 200 ms after it first finds the main window waiting), while that control is
// enabled. Once it is disabled the story is over and it has finished; what
// then happens to the window is up to whoever seated it.
//
// A press that shows an error box and leaves the target's caption as it was
// cannot be got past by pressing again: the same press would fail the same way.
// Then the player stops without finishing, says what stalled it, and closes the
// main window.
class AutoPlayer final : public Player {
 public:
  static constexpr std::uint64_t kBoxReadingMs = 500;
  static constexpr std::uint64_t kPressGapMs = 200;

  explicit AutoPlayer(std::string pressTarget);

  // The program waits for input: act, and say when to be asked again (nothing:
  // only when something else happens first).
  std::optional<std::uint64_t> Idle(PlayerSeat& seat) override;
  // The press target has been found disabled: the story has reached its end.
  bool Finished() const override { return finished_ && !stall_; }

  struct Stall {
    std::string caption;  // the target's caption, which the press did not change
    std::string error;    // the text of the error box the press showed
  };
  // Why the player stopped before the end, if it did.
  const std::optional<Stall>& Stalled() const { return stall_; }

 private:
  std::string pressTarget_;
  WindowHandle box_ = 0;
  std::uint64_t boxOpenedAt_ = 0;
  std::uint64_t lastReturn_ = 0;
  bool seenMain_ = false;
  bool pressOutstanding_ = false;
  bool finished_ = false;
  std::string captionAtPress_;
  std::optional<std::string> errorInPress_;
  std::optional<Stall> stall_;
};

}  // namespace platform
