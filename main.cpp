// オルヴァン４: picks a platform backend, opens the game's window and runs it.
//
//   orvan4 [--scale N] [--soundfont FILE] [--no-sound] [--auto] [--trace FILE|-]
//   orvan4 --headless [--script FILE] [--auto] [--trace FILE|-]
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "game/unit1.h"
#include "platform/auto_player.h"
#include "platform/event_loop.h"
#include "platform/headless/drivers.h"
#include "platform/headless/headless_backend.h"
#include "platform/message_box.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/trace.h"

namespace {

struct Options {
  bool headless = false;
  bool autoPlay = false;
  std::string script;
  std::optional<std::string> trace;
  int scale = 0;
  std::string soundFont;
  bool sound = true;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "orvan4: " << problem << "\n"
            << "usage: orvan4 [--scale N] [--soundfont FILE] [--no-sound] [--auto] [--trace FILE|-]\n"
            << "       orvan4 --headless [--script FILE] [--auto] [--trace FILE|-]\n"
            << "  --auto     play the story by itself: each box closes after 500 ms, START is\n"
            << "             pressed 200 ms after the last press was handled. On the window it\n"
            << "             stops at the story's end and leaves the window open; headless, the\n"
            << "             run ends there.\n"
            << "  --script   headless input, one command a line: press [N], click NAME,\n"
            << "             key NAME, ok, wait MS, close\n";
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  if (const char* sf = std::getenv("ORVAN_SOUNDFONT")) o.soundFont = sf;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--headless") o.headless = true;
    else if (a == "--auto") o.autoPlay = true;
    else if (a == "--script") o.script = value();
    else if (a == "--trace") o.trace = value();
    else if (a == "--soundfont") o.soundFont = value();
    else if (a == "--no-sound") o.sound = false;
    else if (a == "--scale") {
      const std::string v = value();
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (*end || n < 1 || n > 16) Usage("--scale takes a whole number from 1 to 16");
      o.scale = static_cast<int>(n);
    } else if (a == "--help" || a == "-h") {
      Usage("help");
    } else {
      Usage("unknown option " + a);
    }
  }
  if (!o.headless && !o.script.empty()) Usage("--script needs --headless");
  if (o.autoPlay && !o.script.empty()) Usage("choose --script or --auto, not both");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);

  std::ofstream traceFile;
  std::unique_ptr<platform::HeadlessDriver> driver;
  std::unique_ptr<platform::AutoPlayer> windowPlayer;
  std::ifstream script;
  platform::HeadlessBackend* headless = nullptr;
  platform::SdlBackend* desktop = nullptr;
  try {
    if (options.headless) {
      auto backend = std::make_unique<platform::HeadlessBackend>();
      headless = backend.get();
      platform::Install(std::move(backend));
      if (options.autoPlay) {
        driver = std::make_unique<platform::AutoDriver>("start_b");
      } else if (!options.script.empty()) {
        script.open(options.script);
        if (!script) Usage("cannot read the script " + options.script);
        driver = std::make_unique<platform::ScriptDriver>(script, "start_b");
      }
      headless->SetDriver(driver.get());
    } else {
      auto backend =
          std::make_unique<platform::SdlBackend>(platform::SdlOptions{options.scale, options.soundFont, options.sound});
      desktop = backend.get();
      if (options.autoPlay) {
        windowPlayer = std::make_unique<platform::AutoPlayer>("start_b");
        backend->SetPlayer(windowPlayer.get());
      }
      platform::Install(std::move(backend));
    }
  } catch (const std::exception& e) {
    std::cerr << "orvan4: " << e.what() << "\n";
    return 1;
  }

  if (options.trace) {
    if (*options.trace == "-") {
      platform::trace::SetSink(platform::trace::StreamSink(std::cout));
    } else {
      traceFile.open(*options.trace);
      if (!traceFile) Usage("cannot write the trace " + *options.trace);
      platform::trace::SetSink(platform::trace::StreamSink(traceFile));
    }
  }

  platform::SetApplicationTitle("オルヴァン4");
  int status = 0;
  {
    std::unique_ptr<TForm1> form;
    try {
      form = std::make_unique<TForm1>();
    } catch (const std::exception& e) {
      // The window cannot exist without its mixer: report why, then end. Without
      // a sound output the box alone would leave a player guessing.
      if (desktop && !desktop->AudioFailure().empty())
        std::cerr << "orvan4: no sound output could be opened (" << desktop->AudioFailure()
                  << "). Start the desktop's sound server (PulseAudio or PipeWire), or play without sound: "
                     "orvan4 --no-sound\n";
      platform::ShowErrorBox(e.what());
      status = 1;
    }
    if (form) {
      form->Show();
      platform::Loop().Run();
    }
  }
  platform::trace::Event("exit");
  // Ended from outside (a signal, a window destroyed): the status says so.
  if (desktop && desktop->ExitStatus() != 0) status = desktop->ExitStatus();
  platform::Uninstall();
  return status;
}
