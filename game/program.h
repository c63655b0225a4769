// The program's start-up and its run, the same for every backend: each
// backend's main reads its options here, makes its backend from them, and hands
// over to RunProgram. Only the mains know the backends.
#pragma once
#include <string>
#include <vector>

#include "game/program_options.h"
#include "platform/trace.h"

// The application's title, on its windows and boxes (and the page's tab).
inline constexpr const char* kApplicationTitle = "オルヴァン4";

// Reads the arguments (OptionError for a refusal), chooses the language from
// the catalogues under `localeDirs` (saying on standard error when the one asked
// for has none), and names the application, whose title a backend may show as
// soon as it is made.
ProgramOptions StartProgram(const std::vector<std::string>& args, Host host,
                            const std::vector<std::string>& localeDirs);
// The one line and the hint that refuse arguments, as the desktop prints them.
std::string RefusalText(const OptionError& error);

// Plays the game on the installed backend as `options` say: the trace (to a
// file, or "-" to `standardOutput`), the title picture's seed, the automatic or
// scripted player, the form and its loop. Uninstalls the backend and returns
// the exit status: 0, 1 when the game could not start or the automatic player
// could not go on, 2 for a script or a trace that cannot be used, or the
// backend's own (a signal).
int RunProgram(const ProgramOptions& options, const platform::trace::Sink& standardOutput);
