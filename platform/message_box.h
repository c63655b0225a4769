// Modal boxes: a message with one OK button, and the application's error box.
// While a box is open the other windows take no input, but the loop keeps
// running: timers tick, windows repaint and posted messages are dispatched.
#pragma once
#include <optional>
#include <string>

#include "platform/widgets.h"

namespace platform {

class TopLevelWindow;

// The application title captions every box.
void SetApplicationTitle(const std::string& title);
const std::string& ApplicationTitle();

// The face of every box's text and of its OK button.
const FontSpec& BoxFont();
inline constexpr const char* kBoxButtonCaption = "OK";

enum class BoxIcon { kNone, kStop };

// Shows `text` (a carriage return starts a new line) centred on the screen and
// returns when the player closes it (OK, Enter, Space or Escape).
void ShowMessageBox(const std::string& text, BoxIcon icon = BoxIcon::kNone);

// The application's report of an error that ended an event: the error's text, with a
// full stop added when its last character sorts after '.', in a box with a stop icon.
void ShowErrorBox(const std::string& message);
std::string ErrorBoxText(const std::string& message);

// What an open box says, or nothing for a window that is not a box.
struct BoxContents {
  BoxIcon icon = BoxIcon::kNone;
  std::string text;
};
std::optional<BoxContents> ContentsOfBox(const TopLevelWindow& window);

}  // namespace platform
