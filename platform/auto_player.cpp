/*
 * Drives the program by itself from each idle moment. An open box is dismissed with OK once it has
 * been shown for the reading time; if it carries a stop icon while a press is outstanding, its
 * text is kept. Otherwise the target button is clicked once the gap since the previous press
 * returned has passed. A missing or disabled target ends the run as finished. A press that raised
 * a stop box and left the caption unchanged ends it as a stall, and the main window is closed. A
 * returned time asks to be called again then.
 */
#include "platform/auto_player.h"

#include "platform/message_box.h"
#include "platform/widgets.h"

namespace platform {

AutoPlayer::AutoPlayer(std::string pressTarget) : pressTarget_(std::move(pressTarget)) {}

std::optional<std::uint64_t> AutoPlayer::Idle(PlayerSeat& seat) {
  if (finished_) return std::nullopt;
  const std::uint64_t now = seat.Now();
  if (TopLevelWindow* box = seat.OpenBox()) {
    // A new handle restarts the reading time; the same box seen on later idles keeps its opening
    // time.
    if (box->Handle() != box_) {
      box_ = box->Handle();
      boxOpenedAt_ = now;
      if (const auto contents = ContentsOfBox(*box); pressOutstanding_ && contents && contents->icon == BoxIcon::kStop)
        errorInPress_ = contents->text;
    }
    if (now < boxOpenedAt_ + kBoxReadingMs) return boxOpenedAt_ + kBoxReadingMs;
    seat.ClickControl(*box, "OK");
    return std::nullopt;
  }
  TopLevelWindow* main = seat.MainWindow();
  if (!main) return std::nullopt;
  if (!seenMain_) {  // the gap before the first press counts from the window's first idle moment
    seenMain_ = true;
    lastReturn_ = now;
  }
  auto* button = dynamic_cast<PushButton*>(main->Find(pressTarget_));
  if (pressOutstanding_) {  // the first idle moment after a press is when it returned
    pressOutstanding_ = false;
    lastReturn_ = now;
    // The caption is compared with the one seen just before the click, so an error that moved the
    // story on is not a stall.
    if (errorInPress_ && button && button->Caption() == captionAtPress_) {
      stall_ = Stall{captionAtPress_, *errorInPress_};
      finished_ = true;
      seat.RequestClose(*main);
      return std::nullopt;
    }
  }
  if (!button || !button->Enabled()) {
    finished_ = true;
    return std::nullopt;
  }
  if (now < lastReturn_ + kPressGapMs) return lastReturn_ + kPressGapMs;
  captionAtPress_ = button->Caption();
  errorInPress_.reset();
  seat.ClickControl(*main, pressTarget_);
  pressOutstanding_ = true;
  return std::nullopt;
}

}  // namespace platform
