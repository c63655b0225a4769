// オルヴァン４ on the desktop: reads the options, makes the backend they ask for
// (the SDL window, or the headless one) and runs the game on it.
//
//   orvan4 [--scale N] [--fullscreen] [--soundfont FILE] [--no-sound] [--auto] [--seed N] [--trace FILE|-]
//   orvan4 --headless [--script FILE] [--auto] [--seed N] [--trace FILE|-] [--glyphs FILE]
//   orvan4 --check | --help | --version
#include <iostream>
#include <memory>
#include <vector>

#include "game/asset_check.h"
#include "game/program.h"
#include "platform/backend.h"
#include "platform/exe_path.h"
#include "platform/glyph_atlas.h"
#include "platform/headless/headless_backend.h"
#if ORVAN_WITH_SDL
#include "platform/sdl/sdl_backend.h"
#endif

namespace {

#if ORVAN_WITH_SDL
constexpr Host kHost = Host::kDesktop;
#else
constexpr Host kHost = Host::kHeadlessOnly;
#endif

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

// Writes `text` to standard output: 0, or 1 when it could not be written (a full
// disk, a closed output), said on standard error.
int Say(const std::string& text) {
  if (std::cout << text << std::flush) return 0;
  std::cerr << "orvan4: cannot write to standard output\n";
  return 1;
}

std::unique_ptr<platform::Backend> MakeBackend(const ProgramOptions& o) {
  if (o.headless) {
    platform::HeadlessOptions headless;
    if (!o.glyphs.empty()) headless.fonts = std::make_shared<platform::AtlasFonts>(platform::LoadGlyphAtlas(o.glyphs));
    return std::make_unique<platform::HeadlessBackend>(std::move(headless));
  }
#if ORVAN_WITH_SDL
  return std::make_unique<platform::SdlBackend>(platform::SdlOptions{o.scale, o.soundFont, o.sound, o.fullscreen});
#else
  return nullptr;  // refused with the options
#endif
}

}  // namespace

int main(int argc, char** argv) {
  ProgramOptions options;
  try {
    // The catalogues: beside the executable in a build tree, where gettext
    // programs keep them once installed (PREFIX/lib/orvan4/../../share/locale).
    const std::string dir = platform::ExecutableDir();
    options = StartProgram(std::vector<std::string>(argv + 1, argv + argc), kHost,
                           {dir + "locale/", dir + "../../share/locale/"});
  } catch (const OptionError& e) {
    std::cerr << RefusalText(e);
    return 2;
  }
  if (options.help) return Say(Usage(kHost));
  if (options.version) return Say(std::string("orvan4 ") + ORVAN_VERSION + "\n");
  if (options.check) {
    const int status = CheckData();
    return std::cout.flush() ? status : Say("");
  }
  try {
    platform::Install(MakeBackend(options));
  } catch (const std::exception& e) {
    std::cerr << "orvan4: " << e.what() << "\n";
    return 1;
  }
  return RunProgram(options, platform::trace::StreamSink(std::cout));
}
