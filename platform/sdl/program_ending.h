// How the program ends when it is asked to from outside: a termination signal
// (SIGTERM, SIGINT) or a window destroyed by another program. The GUI loop is
// told to leave and the game's handlers release what they hold; should that not
// finish promptly (a scene half-way, a wedged display), a backstop ends the
// process anyway, with the same status, so that the program always ends within
// two seconds.
#pragma once
#include <cstdint>

namespace platform::ending {

// How long the clean ending may take before the backstop ends the process.
constexpr int kBackstopMs = 1500;

// Installs the handlers of SIGTERM and SIGINT (and of the backstop's alarm),
// once a process. A first signal begins an ending with status 128 + the signal's
// number, as a shell reports a program the signal ended; a second one ends the
// process at once with that status.
void InstallSignalHandlers();

// Begins an ending with `status` (not 0) and arms the backstop. A second call
// changes nothing: the first reason to end is the one the status tells.
// Safe in a signal handler.
void Begin(int status);

// The status of the ending that has begun, or 0 while none has.
int Status();

// A descriptor that becomes readable once an ending has begun (and stays so),
// for a wait to watch beside its own; -1 when none could be made.
int WakeFd();

// Blocks the calling thread for `ms`, returning early once an ending has begun
// (at once if it already had).
void Sleep(std::uint32_t ms);

}  // namespace platform::ending
