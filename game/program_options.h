// The program's options, read the same way by every backend's main: the
// desktop's from its command line, the page's from its address (index.html?auto
// becomes --auto). What a host cannot do is refused, in one line that names it.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Where the program runs, which decides what it can be asked for.
enum class Host {
  kDesktop,       // a window and sound, or --headless
  kHeadlessOnly,  // a build without the window: --headless only
  kPage,          // a web browser: --auto, --trace -, --seed, --lang
};

struct ProgramOptions {
  Host host = Host::kDesktop;
  bool help = false;
  bool version = false;
  bool check = false;
  bool headless = false;
  bool autoPlay = false;
  std::string script;
  std::string glyphs;
  std::optional<std::string> trace;  // a file, or "-" for standard output (the page's console)
  int scale = 0;                     // 0: the largest that fits the screen
  std::string soundFont;             // empty: the system's
  bool sound = true;
  bool fullscreen = false;
  std::optional<std::uint32_t> seed;
  std::string lang;  // empty: the locale's (the page: the browser's)
};

// Arguments that cannot be used: the problem, without the program's name.
struct OptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads `args` (without the program's name). The desktop also takes its sound
// font from ORVAN_SOUNDFONT. Throws OptionError.
ProgramOptions ParseOptions(const std::vector<std::string>& args, Host host);

// The options this host takes, as --help prints them.
std::string Usage(Host host);
