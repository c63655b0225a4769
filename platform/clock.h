// The millisecond clock and the blocking pause.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary origin; wraps at 2^32 like any 32-bit tick count.
std::uint32_t TimeMs();

// Blocks the GUI thread for `ms`: nothing is dispatched, no timer ticks, nothing
// repaints. Input and device notifications that arrive meanwhile wait in their queues.
void Sleep(std::uint32_t ms);

}  // namespace platform
