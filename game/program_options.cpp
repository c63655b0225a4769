/*
 * Turns an argument list into ProgramOptions for one host: the desktop's command line, or the
 * page's address parameters after they become options. One loop matches each argument, taking a
 * value either from after an "=" or from the next argument, and --help or --version ends the
 * reading at once. After the loop, combinations that cannot work together, or that the host cannot
 * do, are refused with OptionError. The page refuses desktop-only options but only warns about
 * options it does not know. Usage gives the text that --help prints, chosen by host.
 */
#include "game/program_options.h"

#include <cstdlib>
#include <iostream>
#include <utility>

#include "platform/whole_number.h"

namespace {

// Usage returns this text for both kDesktop and kHeadlessOnly; only kPage gets the shorter text.
constexpr const char* kDesktopUsage =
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
    "  --lang CODE     show the text in this language (ja, en); the default is the\n"
    "                  locale's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG)\n"
    "  --help          print this text\n"
    "  --version       print the version\n";

// Lists only the options that DesktopOnly leaves to the page. Here "trace" stands for the one
// trace form the page accepts, "-".
constexpr const char* kPageUsage =
    "usage: index.html?auto&trace&seed=N&lang=CODE\n"
    "  auto      play the story by itself, as orvan4 --auto does on the window\n"
    "  trace     write every event as a line of JSON to the browser's console\n"
    "  seed=N    seed the title picture's random draw (0 to 4294967295)\n"
    "  lang=CODE show the text in this language (ja, en); the default is the browser's\n";

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The value of `option` as a whole number from `least` to `most`.
unsigned long long WholeNumber(const std::string& option, const std::string& v, unsigned long long least,
                               unsigned long long most) {
  // If there is no number in range, the refusal names the option, the range and the text as given.
  // For example, --scale 20 gives: --scale must be a whole number from 1 to 16, not "20".
  if (const auto n = platform::ParseWholeNumber(v, least, most)) return *n;
  throw OptionError(option + " must be a whole number from " + std::to_string(least) + " to " +
                    std::to_string(most) + ", not " + Quoted(v));
}

// Options that only the desktop program has.
bool DesktopOnly(const std::string& a) {
  // --version is on this list, so the page refuses it before its own branch is reached. --auto,
  // --trace, --seed, --lang and --help are not on it, so the page keeps them.
  for (const char* o : {"--headless", "--check", "--script", "--glyphs", "--soundfont", "--no-sound",
                        "--fullscreen", "--scale", "--version"})
    if (a == o) return true;
  return false;
}

}  // namespace

// Only kPage gets kPageUsage; a headless-only build prints the desktop's text.
std::string Usage(Host host) { return host == Host::kPage ? kPageUsage : kDesktopUsage; }

ProgramOptions ParseOptions(const std::vector<std::string>& args, Host host) {
  ProgramOptions o;
  o.host = host;
  // This is read before the loop, so a --soundfont anywhere in args replaces ORVAN_SOUNDFONT.
  if (host != Host::kPage)
    if (const char* sf = std::getenv("ORVAN_SOUNDFONT")) o.soundFont = sf;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // --name=value is --name value.
    std::string a = args[i];
    std::optional<std::string> attached;
    // Only arguments that begin with "--" are split, and only at the first "=". "--seed=7" becomes
    // "--seed" with "7" attached, and "--scale=" attaches an empty value. "-h=x" stays whole and
    // is refused as unknown.
    if (const std::size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      attached = a.substr(eq + 1);
      a.resize(eq);
    }
    auto value = [&]() -> std::string {
      // std::exchange empties `attached` as it hands the value over. The check after the chain
      // therefore fires only when no branch took the value, as with --auto=1.
      if (attached) return *std::exchange(attached, std::nullopt);
      // A value-taking option given as the last argument, with nothing attached, ends here.
      if (i + 1 >= args.size()) throw OptionError(a + " needs a value");
      return args[++i];
    };
    // This is checked before any matching, so the page refuses --script outright; it is never
    // merely ignored as an unknown option.
    if (host == Host::kPage && DesktopOnly(a)) throw OptionError(a + " is for the desktop program, not the page");
    if (a == "--headless") o.headless = true;
    else if (a == "--auto") o.autoPlay = true;
    else if (a == "--check") o.check = true;
    else if (a == "--script") o.script = value();
    else if (a == "--trace") o.trace = value();
    else if (a == "--glyphs") o.glyphs = value();
    else if (a == "--soundfont") o.soundFont = value();
    else if (a == "--no-sound") o.sound = false;
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--scale") o.scale = static_cast<int>(WholeNumber(a, value(), 1, 16));
    else if (a == "--seed") o.seed = static_cast<std::uint32_t>(WholeNumber(a, value(), 0, UINT32_MAX));
    else if (a == "--lang") o.lang = value();
    else if (a == "--help" || a == "-h") {
      o.help = true;
      // This returns before the checks after the loop. For example, "--help --script x" without
      // --headless still gets the help, not a refusal.
      return o;  // whatever follows, the answer is the help
    } else if (a == "--version") {
      o.version = true;
      return o;
    } else if (host == Host::kPage) {
      // An address may carry parameters that are not ours (a link shortener's,
      // a campaign's): the page says it ignores them rather than refuse to play.
      std::cerr << "orvan4: the page ignores " << Quoted(args[i]) << "\n";
      // The continue skips the attached-value check, so an ignored page parameter with a value is
      // not refused either.
      continue;
    } else {
      throw OptionError("unknown option " + Quoted(a));
    }
    if (attached) throw OptionError(a + " takes no value, not " + Quoted(*attached));
  }
  // The count includes values and repeats, so "--check --check" is refused as well. Only --check
  // on its own passes.
  if (o.check && args.size() > 1) throw OptionError("--check takes no other option");
  if (!o.headless && !o.script.empty()) throw OptionError("--script needs --headless");
  if (!o.headless && !o.glyphs.empty()) throw OptionError("--glyphs needs --headless");
  // This is checked after the loop, so the order of --script and --auto makes no difference.
  if (o.autoPlay && !o.script.empty()) throw OptionError("choose --script or --auto, not both");
  // On the page, trace=log.txt is refused, because only "-" (the console) is accepted.
  if (host == Host::kPage && o.trace && *o.trace != "-")
    throw OptionError("the page writes its trace to the browser's console only (trace, not trace=" + *o.trace + ")");
  // A build without a window accepts only a headless run or --check. With no arguments at all it
  // refuses.
  if (host == Host::kHeadlessOnly && !o.headless && !o.check)
    throw OptionError("this build has no window (it was built without SDL); run orvan4 --headless");
  return o;
}
