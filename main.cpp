// オルヴァン４: picks a platform backend, opens the game's window and runs it.
//
//   orvan4 [--scale N] [--fullscreen] [--soundfont FILE] [--no-sound] [--auto] [--seed N] [--trace FILE|-]
//   orvan4 --headless [--script FILE] [--auto] [--seed N] [--trace FILE|-] [--glyphs FILE]
//   orvan4 --check | --help | --version
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/asset_check.h"
#include "game/unit1.h"
#include "platform/app_icon.h"
#include "platform/auto_player.h"
#include "platform/event_loop.h"
#include "platform/exe_path.h"
#include "platform/glyph_atlas.h"
#include "platform/headless/drivers.h"
#include "platform/headless/headless_backend.h"
#include "platform/message_box.h"
#if ORVAN_WITH_SDL
#include "platform/sdl/sdl_backend.h"
#endif
#include "platform/trace.h"

namespace {

constexpr const char* kUsage =
    "usage: orvan4 [--scale N] [--fullscreen] [--soundfont FILE] [--no-sound] [--auto] [--seed N]\n"
    "              [--trace FILE|-]\n"
    "       orvan4 --headless [--script FILE] [--auto] [--seed N] [--trace FILE|-]\n"
    "              [--glyphs FILE]\n"
    "       orvan4 --check | --help | --version\n"
    "  --scale N       draw the window N times its size (1 to 16; the default fits the screen)\n"
    "  --soundfont F   the General MIDI sound font for the music (also ORVAN_SOUNDFONT)\n"
    "  --no-sound      play without sound effects and music\n"
    "  --fullscreen    start in fullscreen; F11 or Alt+Enter switch between fullscreen\n"
    "                  and the window\n"
    "  --auto          play the story by itself: each box closes after 500 ms, START is\n"
    "                  pressed 200 ms after the last press was handled. On the window it\n"
    "                  stops at the story's end and leaves the window open; headless, the\n"
    "                  run ends there. A press that ends in an error box without moving\n"
    "                  the story on ends the run with status 1.\n"
    "  --trace FILE    write every event as a line of JSON to FILE (- for standard output)\n"
    "  --headless      run without a window or sound, on a virtual clock\n"
    "  --script FILE   headless input, one command a line: press [N], click NAME,\n"
    "                  key NAME, ok, wait MS, close, shot FILE (a PPM of the window)\n"
    "  --glyphs FILE   headless, draw the text with the glyphs of a glyph atlas (as the\n"
    "                  web build does) instead of blocks\n"
    "  --check         load every picture, sound and piece of music the game uses, print\n"
    "                  each problem as FILE: error, and end with status 0 only if none\n"
    "  --seed N        seed the title picture's random draw (0 to 4294967295); headless\n"
    "                  runs use 1 unless told, so that two runs give the same trace\n"
    "  --help          print this text\n"
    "  --version       print the version\n";

struct Options {
  bool headless = false;
  bool autoPlay = false;
  bool check = false;
  std::string script;
  std::string glyphs;
  std::optional<std::string> trace;
  int scale = 0;
  std::string soundFont;
  bool sound = true;
  std::optional<std::uint32_t> seed;
  bool fullscreen = false;
};

// The title picture is the one random draw; a fixed seed makes headless runs,
// which tests and scripts compare, the same every time.
constexpr std::uint32_t kHeadlessSeed = 1;

[[noreturn]] void BadArguments(const std::string& problem) {
  std::cerr << "orvan4: " << problem << "\n"
            << "Run orvan4 --help for the options.\n";
  std::exit(2);
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The value of `option` as a whole number from `least` to `most`, or the argument error.
unsigned long long WholeNumber(const std::string& option, const std::string& v, unsigned long long least,
                               unsigned long long most) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
  if (v.empty() || v[0] == '-' || *end || errno || n < least || n > most)
    BadArguments(option + " must be a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                 ", not " + Quoted(v));
  return n;
}

Options Parse(int argc, char** argv) {
  Options o;
  if (const char* sf = std::getenv("ORVAN_SOUNDFONT")) o.soundFont = sf;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) BadArguments(a + " needs a value");
      return argv[++i];
    };
    if (a == "--headless") o.headless = true;
    else if (a == "--auto") o.autoPlay = true;
    else if (a == "--check") o.check = true;
    else if (a == "--script") o.script = value();
    else if (a == "--trace") o.trace = value();
    else if (a == "--glyphs") o.glyphs = value();
    else if (a == "--soundfont") o.soundFont = value();
    else if (a == "--no-sound") o.sound = false;
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--scale")
      o.scale = static_cast<int>(WholeNumber(a, value(), 1, 16));
    else if (a == "--seed")
      o.seed = static_cast<std::uint32_t>(WholeNumber(a, value(), 0, UINT32_MAX));
    else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (a == "--version") {
      std::cout << "orvan4 " << ORVAN_VERSION << "\n";
      std::exit(0);
    } else {
      BadArguments("unknown option " + Quoted(a));
    }
  }
  if (o.check && argc > 2) BadArguments("--check takes no other option");
  if (!o.headless && !o.script.empty()) BadArguments("--script needs --headless");
  if (!o.headless && !o.glyphs.empty()) BadArguments("--glyphs needs --headless");
  if (o.autoPlay && !o.script.empty()) BadArguments("choose --script or --auto, not both");
  return o;
}

// Loads every file the game uses and says what is wrong with each; 0 when none is.
int CheckData() {
  platform::Install(std::make_unique<platform::HeadlessBackend>());
  const std::vector<AssetProblem> problems = CheckAssets();
  platform::Uninstall();
  for (const AssetProblem& p : problems) std::cout << p.file << ": " << p.error << "\n";
  const std::size_t count = GameAssetFiles().size();
  if (problems.empty()) {
    std::cout << "orvan4: all " << count << " files in " << platform::ExecutableDir() << " are good\n";
    return 0;
  }
  std::cout << "orvan4: " << problems.size() << " of " << count << " files in " << platform::ExecutableDir()
            << " cannot be used\n";
  return 1;
}

// The automatic player stopped before the story's end: say where and why.
int ReportStall(const platform::AutoPlayer& player) {
  const auto& stall = player.Stalled();
  if (!stall) return 0;
  std::cerr << "orvan4: the story cannot go on from " << Quoted(stall->caption) << ": "
            << stall->error << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  if (options.check) return CheckData();

  std::ofstream traceFile;
  std::unique_ptr<platform::HeadlessDriver> driver;
  platform::AutoDriver* autoDriver = nullptr;
  std::unique_ptr<platform::AutoPlayer> windowPlayer;
  std::ifstream script;
  platform::HeadlessBackend* headless = nullptr;
#if ORVAN_WITH_SDL
  platform::SdlBackend* desktop = nullptr;
#endif
  try {
    if (options.headless) {
      platform::HeadlessOptions headlessOptions;
      if (!options.glyphs.empty())
        headlessOptions.fonts = std::make_shared<platform::AtlasFonts>(platform::LoadGlyphAtlas(options.glyphs));
      auto backend = std::make_unique<platform::HeadlessBackend>(std::move(headlessOptions));
      headless = backend.get();
      platform::Install(std::move(backend));
      if (options.autoPlay) {
        auto player = std::make_unique<platform::AutoDriver>("start_b");
        autoDriver = player.get();
        driver = std::move(player);
      } else if (!options.script.empty()) {
        script.open(options.script);
        if (!script) BadArguments("cannot read the script " + Quoted(options.script));
        driver = std::make_unique<platform::ScriptDriver>(script, "start_b");
      }
      headless->SetDriver(driver.get());
    } else {
#if ORVAN_WITH_SDL
      auto backend =
          std::make_unique<platform::SdlBackend>(platform::SdlOptions{options.scale, options.soundFont, options.sound, options.fullscreen});
      desktop = backend.get();
      if (options.autoPlay) {
        windowPlayer = std::make_unique<platform::AutoPlayer>("start_b");
        backend->SetPlayer(windowPlayer.get());
      }
      platform::Install(std::move(backend));
#else
      BadArguments("this build has no window (it was built without SDL); run orvan4 --headless");
#endif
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
      if (!traceFile) BadArguments("cannot write the trace " + Quoted(*options.trace));
      platform::trace::SetSink(platform::trace::StreamSink(traceFile));
    }
  }

  platform::SetApplicationTitle("オルヴァン4");
  if (!options.headless) {
    // The windows' icon, made with the pictures. A copy of the game without it
    // plays the same, under the desktop's default icon.
    try {
      platform::SetApplicationIcon(platform::LoadBmp(platform::ExecutableDir() + "icon.bmp"));
    } catch (const std::exception&) {
    }
  }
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
#if ORVAN_WITH_SDL
      if (desktop && !desktop->AudioFailure().empty())
        std::cerr << "orvan4: no sound output could be opened (" << desktop->AudioFailure()
                  << "). Start the desktop's sound server (PulseAudio or PipeWire), or play without sound: "
                     "orvan4 --no-sound\n";
#endif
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
  if (autoDriver && status == 0) status = ReportStall(autoDriver->Player());
  if (windowPlayer && status == 0) status = ReportStall(*windowPlayer);
  platform::trace::Event("exit");
  // Ended from outside (a signal, a window destroyed): the status says so.
#if ORVAN_WITH_SDL
  if (desktop && desktop->ExitStatus() != 0) status = desktop->ExitStatus();
#endif
  platform::Uninstall();
  return status;
}
