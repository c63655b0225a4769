// The program's icon, which the desktop shows for each of its windows: in the
// title bar, the task bar and the task switcher. A backend without a desktop
// has nowhere to show it.
#pragma once
#include "platform/canvas.h"

namespace platform {

// Every window shown from now on carries `icon`; an empty bitmap means none,
// and the desktop shows its default.
void SetApplicationIcon(const Bitmap& icon);
const Bitmap& ApplicationIcon();

}  // namespace platform
