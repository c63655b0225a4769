#include "platform/player_seat.h"

#include <algorithm>

#include "platform/event_loop.h"
#include "platform/widgets.h"

namespace platform {

TopLevelWindow* PlayerSeat::MainWindow() const {
  for (TopLevelWindow* w : Loop().ShownWindows())
    if (w->WindowKind() == TopLevelWindow::Kind::kForm) return w;
  return nullptr;
}

TopLevelWindow* PlayerSeat::OpenBox() const {
  const auto& shown = Loop().ShownWindows();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    if ((*it)->WindowKind() == TopLevelWindow::Kind::kMessageBox) return *it;
  return nullptr;
}

bool PlayerSeat::Press(InputEvent event, InputEvent::Kind down, InputEvent::Kind up) {
  event.kind = down;
  if (!Deliver(event)) return false;
  event.kind = up;
  return Deliver(event);
}

bool PlayerSeat::ClickControl(TopLevelWindow& window, const std::string& controlName) {
  // Only what the player can see can be clicked: a window that is not shown has
  // nowhere for a click to land.
  const auto& shown = Loop().ShownWindows();
  if (std::find(shown.begin(), shown.end(), &window) == shown.end()) return false;
  const Control* control = window.Find(controlName);
  if (!control) return false;
  const Rect b = control->Bounds();
  InputEvent e;
  e.window = window.Handle();
  e.x = b.left + b.Width() / 2;
  e.y = b.top + b.Height() / 2;
  return Press(e, InputEvent::Kind::kMouseDown, InputEvent::Kind::kMouseUp);
}

bool PlayerSeat::PressKey(Key key, bool shift) {
  TopLevelWindow* target = OpenBox();
  if (!target) target = MainWindow();
  if (!target) return false;
  InputEvent e;
  e.window = target->Handle();
  e.key = key;
  e.shift = shift;
  return Press(e, InputEvent::Kind::kKeyDown, InputEvent::Kind::kKeyUp);
}

void PlayerSeat::RequestClose(TopLevelWindow& window) {
  InputEvent e;
  e.kind = InputEvent::Kind::kCloseRequest;
  e.window = window.Handle();
  Deliver(e);
}

void PlayerSeat::SetPlayer(Player* player, bool closeAtEnd) {
  player_ = player;
  closeAtEnd_ = closeAtEnd;
  endSeen_ = false;
}

std::optional<std::uint32_t> PlayerSeat::AskPlayer(std::optional<std::uint32_t> deadline) {
  if (!player_ || !PlayerMayAct()) return deadline;
  const std::uint64_t askedAt = Now();
  std::optional<std::uint64_t> next = player_->Idle(*this);
  if (player_->Finished() && !endSeen_) {
    endSeen_ = true;
    if (TopLevelWindow* main = MainWindow(); main && closeAtEnd_) RequestClose(*main);
    PlayerFinished();
  }
  // A player that made no input and asks to be asked again at the moment it was
  // asked would spin the loop. (A real clock moves meanwhile: a moment that has
  // passed since then is one to act at at once.)
  if (!next || (*next <= askedAt && !InputWaiting())) return deadline;
  // NowMs is the low half of the same clock, so the comparison is made in its terms.
  const auto at = static_cast<std::uint32_t>(*next);
  if (!deadline || static_cast<std::int32_t>(at - *deadline) < 0) return at;
  return deadline;
}

void PlayerSeat::PlayerDuringSleep(std::uint64_t from, std::uint64_t to) {
  if (player_) player_->DuringSleep(*this, from, to);
}

}  // namespace platform
