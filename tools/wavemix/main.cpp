// wavemix convert FILE --rate 11025|22050|44100 [-o OUT]
//   Loads FILE through the mixer's loader into a session at that rate and writes
//   the converted 8-bit mono samples, raw, to OUT or to standard output.
// wavemix info
//   Lists the output devices and the session settings as WAVEMIX.INI resolves them.
// wavemix play FILE... [--rate R] [--channel N] [--loops N] [--flags N]
//   Plays the files through the mixer component on the real output device, one
//   play request each in the order given, and returns when they have been heard.
// wavemix render --rate R [--blocks B] [--block-length L] -o OUT.wav EVENT...
//   Runs a session on the virtual device and writes what the device played, in
//   device time, as an 8-bit mono WAVE file. EVENT is MS:CHANNEL:FILE[:FLAGS[:LOOPS]].
//
// A mistake on the command line is one line on standard error naming the
// argument, and status 2. SIGINT and SIGTERM stop a play or a render: the device
// is stopped and closed, and the status is 130 or 143.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mixer/wavemix.h"
#include "mixer/wave_mix_component.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/headless/headless_backend.h"
#include "mixer/profile.h"
#include "platform/sdl/audio_output.h"
#include "platform/sdl/program_ending.h"
#include "platform/sdl/sdl_wave_out.h"
#include "platform/wave_file.h"
#include "platform/wave_out.h"
#include "tools/wavemix/console_backend.h"

namespace {

constexpr const char* kUsage =
    "usage: wavemix convert FILE --rate 11025|22050|44100 [-o OUT]\n"
    "       wavemix info\n"
    "       wavemix play FILE... [--rate R] [--channel 0-7] [--loops 0-65535] [--flags 0-15]\n"
    "       wavemix render --rate R [--blocks 2-6] [--block-length 512-4096] -o OUT.wav EVENT...\n"
    "         EVENT: MS:CHANNEL:FILE[:FLAGS[:LOOPS]], MS up to 1200000 (20 minutes)\n"
    "       wavemix --help | --version\n";

// A render writes at most this much of the device's output. It is held in
// memory until it is written, and it is meant for checking how waves mix: twice
// the longest wave the mixer loads, 53 MB at 44100 a second. Without a limit one
// late event or a wave repeated for hours asks for gigabytes.
constexpr std::uint32_t kLongestRenderMinutes = 20;
constexpr long long kLongestRenderMs = kLongestRenderMinutes * 60 * 1000LL;

// A mistake on the command line; main prints it after "wavemix: " and ends with 2.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// `--help` or `-h` where an option may stand.
struct HelpAsked {};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }

// A termination signal has arrived (platform::ending has the handlers).
bool Interrupted() { return platform::ending::Status() != 0; }

// The headless platform with the machine's real wave output devices: `info`
// needs the device list but no window, clock or sound.
class DeviceListBackend final : public platform::Backend {
 public:
  DeviceListBackend() : inner_(std::make_unique<platform::HeadlessBackend>()) {}
  std::uint32_t NowMs() override { return inner_->NowMs(); }
  void SleepMs(std::uint32_t ms) override { inner_->SleepMs(ms); }
  bool WaitForEvents(std::optional<std::uint32_t> deadline) override { return inner_->WaitForEvents(deadline); }
  void Wake() override { inner_->Wake(); }
  void TakeInput(std::vector<platform::InputEvent>& out) override { inner_->TakeInput(out); }
  void WindowShown(platform::TopLevelWindow& w) override { inner_->WindowShown(w); }
  void WindowClosed(platform::TopLevelWindow& w) override { inner_->WindowClosed(w); }
  void Present(platform::TopLevelWindow& w, platform::Rect damaged) override { inner_->Present(w, damaged); }
  platform::ScreenSize Screen() override { return inner_->Screen(); }
  platform::FontEngine& Fonts() override { return inner_->Fonts(); }
  platform::WaveOutSystem& WaveOut() override { return wave_; }
  platform::Sequencer& Music() override { return inner_->Music(); }

 private:
  std::unique_ptr<platform::HeadlessBackend> inner_;
  platform::AudioOutput audio_{platform::AudioOutput::Kind::kDevice};
  platform::SdlWaveOut wave_{audio_};
};

// Installs a backend for the life of the object.
struct InstalledBackend {
  explicit InstalledBackend(std::unique_ptr<platform::Backend> b) { platform::Install(std::move(b)); }
  ~InstalledBackend() { platform::Uninstall(); }
};

// A whole decimal (or 0x hexadecimal) number in [lo, hi]. Nothing else: no
// blanks, no plus sign, and a leading 0 does not make it octal.
bool ParseNumber(const std::string& text, long long lo, long long hi, long long& value) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() || !(std::isxdigit(static_cast<unsigned char>(digits[0])) || (!hex && digits[0] == '-')))
    return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(digits.c_str(), &end, hex ? 16 : 10);
  if (*end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
  value = v;
  return true;
}

// The value of `name` in [lo, hi], or the error that says what it must be.
long long Number(const std::string& name, const std::string& text, long long lo, long long hi,
                 const std::string& where = "") {
  long long v;
  if (!ParseNumber(text, lo, hi, v))
    throw ArgumentError(name + " must be " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
                        Quoted(text) + where);
  return v;
}

std::uint32_t Rate(const std::string& text) {
  if (text != "11025" && text != "22050" && text != "44100")
    throw ArgumentError("--rate must be 11025, 22050 or 44100, not " + Quoted(text));
  return static_cast<std::uint32_t>(std::stoul(text));
}

// Walks a command's arguments; an option's value is the argument after it.
class Arguments {
 public:
  Arguments(const char* command, const std::vector<std::string>& args) : command_(command), args_(args) {}
  bool More() const { return next_ < args_.size(); }
  // The next argument. `--help` anywhere stops everything for the usage.
  const std::string& Take() {
    const std::string& a = args_[next_++];
    if (IsHelp(a)) throw HelpAsked{};
    return a;
  }
  const std::string& ValueOf(const std::string& option) {
    if (!More()) throw ArgumentError(option + " needs a value");
    return args_[next_++];
  }
  [[noreturn]] void Unknown(const std::string& a) const {
    throw ArgumentError("unknown option " + Quoted(a) + " for " + command_);
  }

 private:
  std::string command_;
  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
};

bool IsOption(const std::string& a) { return !a.empty() && a[0] == '-'; }

// Is anything of the session still to be heard: a block at the device, or a
// node that sounds at or after the mix position (the next mix would write it)?
void DispatchPosted() {
  while (platform::Loop().Step(false)) {
  }
}

// ---- play ----

// The play flags the mixer knows: 1 clear queue, 2 least recently used
// channel, 4 high priority, 8 wait.
constexpr long long kAllPlayFlags = 15;

int PlayFiles(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::uint32_t rate = 0;
  long long channel = 0, loops = 0, flags = 0;
  for (Arguments in("play", args); in.More();) {
    const std::string& a = in.Take();
    if (a == "--rate") {
      rate = Rate(in.ValueOf(a));
    } else if (a == "--channel") {
      channel = Number(a, in.ValueOf(a), 0, wavemix::kChannelCount - 1);
    } else if (a == "--loops") {
      loops = Number(a, in.ValueOf(a), 0, wavemix::kLoopForever);
    } else if (a == "--flags") {
      flags = Number(a, in.ValueOf(a), 0, kAllPlayFlags);
    } else if (!IsOption(a)) {
      files.push_back(a);
    } else {
      in.Unknown(a);
    }
  }
  if (files.empty()) throw ArgumentError("play needs at least one FILE");

  InstalledBackend backend(std::make_unique<wavemix_tool::ConsoleBackend>());
  std::vector<wavemix::MixWave*> waves;
  try {
    wavemix::TWaveMix mix(nullptr, rate);  // the other settings are those of WAVEMIX.INI
    mix.SetActivated(true);
    mix.SetChannels(255);
    try {
      for (const std::string& f : files) waves.push_back(mix.OpenWave(f));
      for (wavemix::MixWave* w : waves)
        mix.PlayWave(static_cast<std::int32_t>(channel), w, 0, static_cast<std::uint32_t>(flags),
                     static_cast<std::uint16_t>(loops));
      // Until no wave is waiting or sounding and the device has given back every
      // block, or a signal says stop. A wave repeated forever (loops 65535), or
      // requests that all wait for one more (flag 8), keep it busy until then.
      auto busy = [&] {
        return wavemix::WaveMixSounding(mix.Session()) ||
               std::any_of(waves.begin(), waves.end(), [&](wavemix::MixWave* w) { return mix.WaveInUse(w); });
      };
      while (busy() && !Interrupted()) platform::Loop().Step(true);
      // The output's own buffers still hold the last few milliseconds.
      if (!Interrupted()) platform::Sleep(platform::kSdlOutputTailMs);
    } catch (...) {
      for (wavemix::MixWave* w : waves) mix.FreeWave(w);
      throw;
    }
    for (wavemix::MixWave* w : waves) mix.FreeWave(w);
  } catch (const wavemix::EWaveMixError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}

// ---- render ----

struct RenderEvent {
  std::uint64_t ms = 0;
  std::int32_t channel = 0;
  std::string file;
  std::uint32_t flags = 0;
  std::uint16_t loops = 0;
};

// MS:CHANNEL:FILE[:FLAGS[:LOOPS]]; a file name may hold colons when both
// numbers are given (trailing fields that are not numbers belong to the name).
RenderEvent ParseEvent(const std::string& text) {
  const std::string where = " (event " + Quoted(text) + ")";
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1)
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  if (parts.size() < 3) throw ArgumentError("event " + Quoted(text) + " is not MS:CHANNEL:FILE[:FLAGS[:LOOPS]]");
  RenderEvent e;
  long long ms;
  if (!ParseNumber(parts[0], 0, kLongestRenderMs, ms))
    throw ArgumentError("MS must be 0 to " + std::to_string(kLongestRenderMs) + " (a render is at most " +
                        std::to_string(kLongestRenderMinutes) + " minutes), not " + Quoted(parts[0]) + where);
  e.ms = static_cast<std::uint64_t>(ms);
  e.channel = static_cast<std::int32_t>(Number("channel", parts[1], 0, wavemix::kChannelCount - 1, where));
  long long flags = 0, loops = 0;
  std::size_t fileEnd = parts.size();
  if (parts.size() >= 5 && ParseNumber(parts[parts.size() - 2], 0, kAllPlayFlags, flags) &&
      ParseNumber(parts.back(), 0, wavemix::kLoopForever, loops)) {
    fileEnd -= 2;
  } else if (parts.size() == 4 && ParseNumber(parts[3], 0, kAllPlayFlags, flags)) {
    fileEnd -= 1;
  } else {
    flags = loops = 0;  // a FLAGS that matched before a LOOPS that did not belongs to the name
  }
  std::string file = parts[2];
  for (std::size_t i = 3; i < fileEnd; ++i) file += ":" + parts[i];
  if (file.empty()) throw ArgumentError("FILE is missing" + where);
  if (loops == wavemix::kLoopForever) throw ArgumentError("LOOPS 65535 repeats forever, and a render must end" + where);
  e.file = file;
  e.flags = static_cast<std::uint32_t>(flags);
  e.loops = static_cast<std::uint16_t>(loops);
  return e;
}

// The device's output grew past kLongestRenderMinutes.
struct RenderTooLong {};

bool WriteWave(const std::string& path, std::uint32_t rate, const std::vector<std::uint8_t>& samples) {
  const std::vector<std::uint8_t> file = platform::EncodeWave(platform::PcmFormatOf(1, rate, 8), samples);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out.flush());
}

// A private settings file for the render's session: the defaults, except what
// the command line sets. Removed again when the object goes.
class RenderSettings {
 public:
  RenderSettings(std::uint32_t rate, std::optional<long long> blocks, std::optional<long long> blockLength) {
    char pattern[] = "/tmp/wavemix-render-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    dir_ = pattern;
    std::ofstream ini(dir_ / "WAVEMIX.INI");
    const platform::VirtualWaveOut::DeviceConfig device;
    ini << "[default]\nSamplesPerSec=" << rate / 1000 << "\n";
    ini << "[" << device.name << "]\n";
    if (blocks) ini << "WaveBlocks=" << *blocks << "\n";
    if (blockLength) ini << "WaveBlockLen=" << *blockLength << "\n";
    if (const char* old = std::getenv(wavemix::kConfigDirVariable)) old_ = old;
    ::setenv(wavemix::kConfigDirVariable, dir_.c_str(), 1);
  }
  ~RenderSettings() {
    if (dir_.empty()) return;
    if (old_) ::setenv(wavemix::kConfigDirVariable, old_->c_str(), 1);
    else ::unsetenv(wavemix::kConfigDirVariable);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool Ready() const { return !dir_.empty(); }

 private:
  std::filesystem::path dir_;
  std::optional<std::string> old_;
};

int Render(const std::vector<std::string>& args) {
  std::uint32_t rate = 0;
  std::optional<long long> blocks, blockLength;
  std::string out;
  std::vector<RenderEvent> events;
  for (Arguments in("render", args); in.More();) {
    const std::string& a = in.Take();
    // The ranges the session would clamp to: a value outside is a mistake.
    if (a == "--rate") {
      rate = Rate(in.ValueOf(a));
    } else if (a == "--blocks") {
      blocks = Number(a, in.ValueOf(a), 2, 6);
    } else if (a == "--block-length") {
      blockLength = Number(a, in.ValueOf(a), 512, 4096);
    } else if (a == "-o") {
      out = in.ValueOf(a);
    } else if (IsOption(a) && a.find(':') == std::string::npos) {
      in.Unknown(a);
    } else {
      events.push_back(ParseEvent(a));  // "-5:0:f" too, to be told about its MS
    }
  }
  if (rate == 0) throw ArgumentError("render needs --rate 11025, 22050 or 44100");
  if (out.empty()) throw ArgumentError("render needs -o OUT.wav");
  if (events.empty()) throw ArgumentError("render needs at least one EVENT");
  const std::size_t longest = static_cast<std::size_t>(rate) * 60 * kLongestRenderMinutes;
  std::stable_sort(events.begin(), events.end(), [](const auto& x, const auto& y) { return x.ms < y.ms; });

  RenderSettings settings(rate, blocks, blockLength);
  if (!settings.Ready()) {
    std::cerr << "wavemix: cannot make a settings folder\n";
    return 1;
  }
  auto owned = std::make_unique<platform::HeadlessBackend>();
  platform::HeadlessBackend& virtualTime = *owned;
  InstalledBackend backend(std::move(owned));
  std::vector<std::uint8_t> played;
  try {
    wavemix::TWaveMix mix(nullptr);
    mix.SetActivated(true);
    mix.SetChannels(255);
    // The device's output so far; checked at every step, so that it stops within
    // a block of the limit.
    auto recorded = [&]() -> std::vector<std::uint8_t>& {
      std::vector<std::uint8_t>& stream = virtualTime.Wave().Recordings().back()->stream;
      if (stream.size() > longest) throw RenderTooLong{};
      return stream;
    };
    std::map<std::string, wavemix::MixWave*> waves;
    try {
      for (const RenderEvent& e : events)
        if (!waves.count(e.file)) waves[e.file] = mix.OpenWave(e.file);
      for (const RenderEvent& e : events) {
        // The GUI thread is idle until the event: the device plays and the pump runs.
        for (;;) {
          DispatchPosted();
          recorded();
          if (virtualTime.Now() >= e.ms || Interrupted()) break;
          virtualTime.WaitForEvents(static_cast<std::uint32_t>(e.ms));
        }
        if (Interrupted()) break;
        mix.PlayWave(e.channel, waves[e.file], 0, e.flags, e.loops);
      }
      for (;;) {
        DispatchPosted();
        recorded();
        if (!wavemix::WaveMixSounding(mix.Session()) || Interrupted()) break;
        if (!virtualTime.WaitForEvents(std::nullopt)) break;
      }
      played = recorded();
    } catch (...) {
      for (auto& [name, w] : waves) mix.FreeWave(w);
      throw;
    }
    for (auto& [name, w] : waves) mix.FreeWave(w);
  } catch (const wavemix::EWaveMixError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const RenderTooLong&) {
    std::cerr << "wavemix: the render would pass " << kLongestRenderMinutes << " minutes (" << longest
              << " samples at " << rate << " a second), the most it writes\n";
    return 1;
  }
  if (Interrupted()) return platform::ending::Status();  // no half-made file
  if (!WriteWave(out, rate, played)) {
    std::cerr << "wavemix: cannot write " << out << "\n";
    return 1;
  }
  return 0;
}

int Convert(const std::vector<std::string>& args) {
  std::string file, out;
  std::uint32_t rate = 0;
  for (Arguments in("convert", args); in.More();) {
    const std::string& a = in.Take();
    if (a == "--rate") {
      rate = Rate(in.ValueOf(a));
    } else if (a == "-o") {
      out = in.ValueOf(a);
    } else if (IsOption(a)) {
      in.Unknown(a);
    } else if (!file.empty()) {
      throw ArgumentError("convert takes one FILE, not also " + Quoted(a));
    } else {
      file = a;
    }
  }
  if (file.empty()) throw ArgumentError("convert needs a FILE");
  if (rate == 0) throw ArgumentError("convert needs --rate 11025, 22050 or 44100");

  // The conversion does not depend on the device, so the virtual one serves.
  InstalledBackend backend(std::make_unique<platform::HeadlessBackend>());
  wavemix::HMixSession session = nullptr;
  try {
    session = wavemix::WaveMixInit();
    session->format.samplesPerSec = rate;
    session->format.avgBytesPerSec = rate * session->format.channels;
    wavemix::MixWave* wave = wavemix::WaveMixOpenWave(session, file.c_str());
    const auto* data = reinterpret_cast<const char*>(wave->header.data);
    const std::streamsize size = static_cast<std::streamsize>(wave->header.length);
    bool written;
    if (out.empty()) {
      written = std::fwrite(data, 1, static_cast<std::size_t>(size), stdout) == static_cast<std::size_t>(size) &&
                std::fflush(stdout) == 0;
    } else {
      std::ofstream o(out, std::ios::binary);
      written = static_cast<bool>(o.write(data, size).flush());
    }
    wavemix::WaveMixFreeWave(session, wave);
    wavemix::WaveMixCloseSession(session);
    if (!written) {
      std::cerr << "wavemix: cannot write " << (out.empty() ? "standard output" : out) << "\n";
      return 1;
    }
    return 0;
  } catch (const wavemix::EWaveMixError& e) {
    std::cerr << e.what() << "\n";
    if (session) wavemix::WaveMixCloseSession(session);
    return 1;
  }
}

int Info(const std::vector<std::string>& args) {
  for (Arguments in("info", args); in.More();) throw ArgumentError("info takes no arguments, not " + Quoted(in.Take()));
  InstalledBackend backend(std::make_unique<DeviceListBackend>());
  platform::WaveOutSystem& wave = platform::WaveOut();
  const std::uint32_t count = wave.DeviceCount();
  std::cout << "Output devices: " << count << "\n";
  for (std::uint32_t i = 0; i < count; ++i) {
    platform::WaveOutCaps caps;
    const bool ok = wave.Caps(static_cast<int>(i), caps) == platform::kWaveOk;
    std::cout << "  " << i << ": " << (ok ? caps.productName : "(no capabilities)") << (i == 0 ? " (default)" : "")
              << "\n";
  }
  const std::filesystem::path settings = wavemix::ConfigDirectory() / "WAVEMIX.INI";
  std::error_code ec;
  const std::filesystem::file_status found = std::filesystem::status(settings, ec);
  const char* note = "";
  if (!std::filesystem::exists(found))
    note = " (not found)";
  else if (!std::filesystem::is_regular_file(found))
    note = " (not a regular file: ignored)";
  std::cout << "Settings file: " << settings.string() << note << "\n";
  try {
    wavemix::HMixSession session = wavemix::WaveMixInit();
    const wavemix::MixSettings s = wavemix::WaveMixGetSettings(session);
    wavemix::WaveMixCloseSession(session);
    std::cout << "Chosen device: " << s.deviceId << (s.deviceId == platform::kWaveMapper ? " (default output)" : "")
              << ", " << s.deviceName << "\n"
              << "Rate: " << s.samplesPerSec << " samples per second, 8-bit mono\n"
              << "Block length: " << s.blockLength << " bytes\n"
              << "Block count: " << s.blockCount << "\n"
              << "Position source: " << (s.positionFromDevice ? "device" : "millisecond clock") << "\n"
              << "Remix: " << (s.delayRemix ? "delay (DelayRemix)" : "reset (ResetRemix)") << "\n";
  } catch (const wavemix::EWaveMixError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}

int Run(const std::string& command, const std::vector<std::string>& args) {
  if (command == "convert") return Convert(args);
  if (command == "info") return Info(args);
  if (command == "play") return PlayFiles(args);
  if (command == "render") return Render(args);
  if (IsHelp(command)) throw HelpAsked{};
  if (command == "--version") {
    std::cout << "wavemix " << ORVAN_VERSION << "\n";
    return 0;
  }
  throw ArgumentError("unknown command " + Quoted(command) + "; the commands are convert, info, play and render");
}

}  // namespace

int main(int argc, char** argv) {
  // SIGINT and SIGTERM begin an orderly end that the play and render loops
  // notice; should that take more than a moment, the backstop ends the process
  // with the same status.
  platform::ending::InstallSignalHandlers();
  int status;
  try {
    if (argc < 2) throw ArgumentError("a command is needed: convert, info, play or render (wavemix --help)");
    status = Run(argv[1], std::vector<std::string>(argv + 2, argv + argc));
  } catch (const HelpAsked&) {
    std::cout << kUsage;
    status = 0;
  } catch (const ArgumentError& e) {
    std::cerr << "wavemix: " << e.what() << "\n";
    return 2;
  }
  // A report that could not be written (a full disk, a closed output) is no success.
  if (!std::cout.flush()) {
    std::cerr << "wavemix: cannot write to standard output\n";
    if (status == 0) status = 1;
  }
  return Interrupted() ? platform::ending::Status() : status;
}
