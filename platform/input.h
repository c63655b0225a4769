// Raw input as a backend delivers it to the event loop.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace platform {

enum class Key { kNone, kSpace, kEnter, kTab, kEscape };

struct InputEvent {
  enum class Kind { kMouseDown, kMouseUp, kKeyDown, kKeyUp, kCloseRequest };
  Kind kind = Kind::kMouseDown;
  WindowHandle window = 0;  // the top-level window the event was made on
  int x = 0, y = 0;         // client coordinates, for mouse events
  Key key = Key::kNone;
  bool shift = false;
};

}  // namespace platform
