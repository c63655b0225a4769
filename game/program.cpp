#include "game/program.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <iostream>
#include <memory>

#include "game/language.h"
#include "game/unit1.h"
#include "platform/app_icon.h"
#include "platform/auto_player.h"
#include "platform/backend.h"
#include "platform/bmp_file.h"
#include "platform/event_loop.h"
#include "platform/exe_path.h"
#include "platform/file_read.h"
#include "platform/message_box.h"
#include "platform/script_player.h"

namespace {

// The title picture is the one random draw; a fixed seed makes headless runs,
// which tests and scripts compare, the same every time.
constexpr std::uint32_t kHeadlessSeed = 1;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Whoever plays: the automatic player, a script, or (nothing) a person.
struct Seated {
  std::unique_ptr<platform::Player> player;
  platform::AutoPlayer* autoPlayer = nullptr;  // player, when it is the automatic one
  std::istringstream script;
};

// Far beyond any script's size: a script is typed by a person.
constexpr std::uint64_t kMaxScriptBytes = 1u << 20;

// The desktop's windows carry the game's icon, made with the pictures. A copy
// of the game without it plays the same, under the desktop's default icon.
void ShowIcon() {
  try {
    platform::SetApplicationIcon(platform::LoadBmp(platform::ExecutableDir() + "icon.bmp"));
  } catch (const std::exception&) {
  }
}

}  // namespace

ProgramOptions StartProgram(const std::vector<std::string>& args, Host host,
                            const std::vector<std::string>& localeDirs) {
  ProgramOptions options = ParseOptions(args, host);
  if (options.help || options.version) return options;
  if (const std::string said = language::Choose(options.lang, localeDirs); !said.empty()) std::cerr << said << "\n";
  platform::SetApplicationTitle(language::Tr("kApplicationTitle", kApplicationTitle));
  return options;
}

std::string RefusalText(const OptionError& error) {
  return std::string("orvan4: ") + error.what() + "\nRun orvan4 --help for the options.\n";
}

int RunProgram(const ProgramOptions& options, const platform::trace::Sink& standardOutput) {
  std::ofstream traceFile;
  Seated seated;
  const auto refuse = [](const std::string& problem) {
    std::cerr << RefusalText(OptionError(problem));
    platform::Uninstall();
    return 2;
  };
  platform::PlayerSeat* seat = platform::CurrentBackend().Seat();
  if (options.autoPlay) {
    auto player = std::make_unique<platform::AutoPlayer>(TForm1::kStartButtonName);
    seated.autoPlayer = player.get();
    seated.player = std::move(player);
  } else if (!options.script.empty()) {
    // Only a regular file: a folder or a FIFO in its place is refused, never
    // taken for an empty script or waited on.
    try {
      const std::vector<std::uint8_t> bytes = platform::ReadRegularFile(options.script, kMaxScriptBytes);
      seated.script.str(std::string(bytes.begin(), bytes.end()));
    } catch (const platform::FileReadError& e) {
      return refuse("cannot read the script " + Quoted(options.script) + ": " + e.what());
    }
    try {
      seated.player = std::make_unique<platform::ScriptPlayer>(seated.script, TForm1::kStartButtonName);
    } catch (const platform::ScriptError& e) {
      std::cerr << "orvan4: " << e.what() << "\n";  // the line, and what is wrong with it
      platform::Uninstall();
      return 2;
    }
  }
  // Why the trace could not be written, as the first failed write said.
  int traceError = 0;
  if (options.trace) {
    if (*options.trace == "-") {
      platform::trace::SetSink([&standardOutput, &traceError, page = options.host == Host::kPage](const std::string& line) {
        errno = 0;
        standardOutput(line);
        if (!page && !std::cout && !traceError) traceError = errno ? errno : EIO;
      });
    } else {
      traceFile.open(*options.trace);
      if (!traceFile) return refuse("cannot write the trace " + Quoted(*options.trace));
      platform::trace::SetSink([&traceFile, &traceError](const std::string& line) {
        if (!traceFile) return;
        errno = 0;
        traceFile << line << '\n' << std::flush;
        if (!traceFile && !traceError) traceError = errno ? errno : EIO;
      });
    }
  }
  // Headless, the run ends with the story (or the script); on the window the
  // player leaves it open for the person watching to close.
  if (seat && seated.player) seat->SetPlayer(seated.player.get(), options.headless);

  if (options.host == Host::kDesktop && !options.headless) ShowIcon();
  TForm1::randomSeed = options.seed;
  if (options.headless && !options.seed) TForm1::randomSeed = kHeadlessSeed;
  int status = 0;
  {
    std::unique_ptr<TForm1> form;
    try {
      form = std::make_unique<TForm1>();
    } catch (const std::exception& e) {
      // The window cannot exist without its mixer: report why, then end. Without
      // a sound output the box alone would leave a player guessing.
      if (const std::string why = platform::CurrentBackend().AudioFailure(); !why.empty())
        std::cerr << "orvan4: no sound output could be opened (" << why
                  << "). Start the desktop's sound server (PulseAudio or PipeWire), or play without sound: "
                     "orvan4 --no-sound\n";
      platform::ShowErrorBox(e.what());
      status = 1;
    }
    if (form) {
      form->Show();
      try {
        platform::Loop().Run();
      } catch (const platform::ScriptError& e) {
        // A script that asks for what cannot be done (a control that is not
        // there, a picture that cannot be written) ends the run, said plainly.
        std::cerr << "orvan4: " << e.what() << "\n";
        status = 2;
      }
    }
  }
  if (seat) seat->SetPlayer(nullptr);
  // The automatic player stopped before the story's end: say where and why.
  if (const auto* player = seated.autoPlayer; player && player->Stalled() && status == 0) {
    std::cerr << "orvan4: the story cannot go on from " << Quoted(player->Stalled()->caption) << ": "
              << player->Stalled()->error << "\n";
    status = 1;
  }
  platform::trace::Event("exit");
  // Ended from outside (a signal, a window destroyed): the status says so.
  if (const int outside = platform::CurrentBackend().ExitStatus(); outside != 0) status = outside;
  platform::Uninstall();
  // A trace that could not be written in full is no success, whatever the game did.
  if (options.trace && options.host != Host::kPage) {
    const bool toStandardOutput = *options.trace == "-";
    std::ostream& out = toStandardOutput ? std::cout : static_cast<std::ostream&>(traceFile);
    errno = 0;
    out.flush();
    if (!toStandardOutput) traceFile.close();
    if (!out || traceError) {
      const int why = traceError ? traceError : errno;
      std::cerr << "orvan4: the trace could not be written to "
                << (toStandardOutput ? std::string("standard output") : Quoted(*options.trace))
                << (why ? std::string(" (") + std::strerror(why) + ")" : std::string()) << "\n";
      if (status == 0) status = 1;
    }
  }
  return status;
}
