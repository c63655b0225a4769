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
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mixer/wavemix.h"
#include "mixer/wavemix_internal.h"  // to name the remix strategy
#include "mixer/wave_mix_component.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/headless/headless_backend.h"
#include "platform/profile.h"
#include "platform/sdl/audio_output.h"
#include "platform/sdl/sdl_wave_out.h"
#include "platform/wave_out.h"
#include "tools/wavemix/console_backend.h"

namespace {

constexpr const char* kUsage =
    "usage: wavemix convert FILE --rate 11025|22050|44100 [-o OUT]\n"
    "       wavemix info\n"
    "       wavemix play FILE... [--rate R] [--channel N] [--loops N] [--flags N]\n"
    "       wavemix render --rate R [--blocks B] [--block-length L] -o OUT.wav EVENT...\n"
    "         EVENT: MS:CHANNEL:FILE[:FLAGS[:LOOPS]]\n";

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

int Usage() {
  std::cerr << kUsage;
  return 2;
}

// A whole decimal (or 0x hexadecimal) number in [lo, hi].
bool ParseNumber(const std::string& text, long long lo, long long hi, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (*end != '\0' || v < lo || v > hi) return false;
  value = v;
  return true;
}

bool ParseRate(const std::string& text, std::uint32_t& rate) {
  if (text != "11025" && text != "22050" && text != "44100") return false;
  rate = static_cast<std::uint32_t>(std::stoul(text));
  return true;
}

// Is anything of the session still to be heard: a block at the device, or a
// node that sounds at or after the mix position (the next mix would write it)?
bool StillSounding(const wavemix::MixSession& s) {
  if (!wavemix::DeviceQueueEmpty()) return true;
  for (int c = 0; c < wavemix::kChannelCount; ++c) {
    if (wavemix::IsClosed(s, c)) continue;
    for (const wavemix::PlayNode* n = s.channels[c]; n; n = n->next)
      if (n->end > s.mixPosition) return true;
  }
  return false;
}

void DispatchPosted() {
  while (platform::Loop().Step(false)) {
  }
}

// ---- play ----

int PlayFiles(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::uint32_t rate = 0;
  long long channel = 0, loops = 0, flags = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--rate" && hasValue) {
      if (!ParseRate(args[++i], rate)) return Usage();
    } else if (a == "--channel" && hasValue) {
      if (!ParseNumber(args[++i], 0, 7, channel)) return Usage();
    } else if (a == "--loops" && hasValue) {
      if (!ParseNumber(args[++i], 0, 0xFFFF, loops)) return Usage();
    } else if (a == "--flags" && hasValue) {
      if (!ParseNumber(args[++i], 0, 0xFFFFFFFF, flags)) return Usage();
    } else if (!a.empty() && a[0] != '-') {
      files.push_back(a);
    } else {
      return Usage();
    }
  }
  if (files.empty()) return Usage();

  InstalledBackend backend(std::make_unique<wavemix_tool::ConsoleBackend>());
  std::vector<wavemix::MixWave*> waves;
  try {
    wavemix::TWaveMix mix(nullptr);
    if (rate != 0) {  // the block settings stay those of WAVEMIX.INI
      mix.Session()->format.samplesPerSec = rate;
      mix.Session()->format.avgBytesPerSec = rate * mix.Session()->format.channels;
    }
    mix.SetActivated(true);
    mix.SetChannels(255);
    try {
      for (const std::string& f : files) waves.push_back(mix.OpenWave(f));
      for (wavemix::MixWave* w : waves)
        mix.PlayWave(static_cast<std::int32_t>(channel), w, 0, static_cast<std::uint32_t>(flags),
                     static_cast<std::uint16_t>(loops));
      // Until no wave is waiting or sounding and the device has given back every block.
      auto busy = [&] {
        return !wavemix::DeviceQueueEmpty() ||
               std::any_of(waves.begin(), waves.end(), [&](wavemix::MixWave* w) { return mix.WaveInUse(w); });
      };
      while (busy()) platform::Loop().Step(true);
      // The output's own buffers still hold the last few milliseconds.
      platform::Sleep(platform::kSdlOutputTailMs);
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
// numbers are given.
bool ParseEvent(const std::string& text, RenderEvent& e) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1)
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  if (parts.size() < 3) return false;
  long long ms, channel, flags = 0, loops = 0;
  if (!ParseNumber(parts[0], 0, 24LL * 3600 * 1000, ms) || !ParseNumber(parts[1], -1000, 1000, channel)) return false;
  std::size_t fileEnd = parts.size();
  if (parts.size() >= 5 && ParseNumber(parts[parts.size() - 2], 0, 0xFFFFFFFF, flags) &&
      ParseNumber(parts.back(), 0, 0xFFFF, loops)) {
    fileEnd -= 2;
  } else if (parts.size() == 4 && ParseNumber(parts[3], 0, 0xFFFFFFFF, flags)) {
    fileEnd -= 1;
  }
  std::string file = parts[2];
  for (std::size_t i = 3; i < fileEnd; ++i) file += ":" + parts[i];
  if (file.empty()) return false;
  e = {static_cast<std::uint64_t>(ms), static_cast<std::int32_t>(channel), file, static_cast<std::uint32_t>(flags),
       static_cast<std::uint16_t>(loops)};
  return true;
}

bool WriteWave(const std::string& path, std::uint32_t rate, const std::vector<std::uint8_t>& samples) {
  std::string h;
  auto put16 = [&](std::uint32_t v) { h += static_cast<char>(v & 0xFF), h += static_cast<char>((v >> 8) & 0xFF); };
  auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  const auto size = static_cast<std::uint32_t>(samples.size());
  h += "RIFF";
  put32(36 + size + (size & 1));
  h += "WAVEfmt ";
  put32(16);
  put16(1), put16(1), put32(rate), put32(rate), put16(1), put16(8);
  h += "data";
  put32(size);
  std::ofstream out(path, std::ios::binary);
  out.write(h.data(), static_cast<std::streamsize>(h.size()));
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
  if (size & 1) out.put('\0');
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
    if (const char* old = std::getenv(platform::kConfigDirVariable)) old_ = old;
    ::setenv(platform::kConfigDirVariable, dir_.c_str(), 1);
  }
  ~RenderSettings() {
    if (dir_.empty()) return;
    if (old_) ::setenv(platform::kConfigDirVariable, old_->c_str(), 1);
    else ::unsetenv(platform::kConfigDirVariable);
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
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    long long v;
    if (a == "--rate" && hasValue) {
      if (!ParseRate(args[++i], rate)) return Usage();
    } else if (a == "--blocks" && hasValue) {
      if (!ParseNumber(args[++i], 1, 1000, v)) return Usage();
      blocks = v;
    } else if (a == "--block-length" && hasValue) {
      if (!ParseNumber(args[++i], 1, 1 << 20, v)) return Usage();
      blockLength = v;
    } else if (a == "-o" && hasValue) {
      out = args[++i];
    } else {
      RenderEvent e;
      if (!ParseEvent(a, e)) return Usage();
      if (e.loops == wavemix::kLoopForever) {
        std::cerr << "wavemix: " << a << " repeats forever; a render must end\n";
        return 2;
      }
      events.push_back(e);
    }
  }
  if (rate == 0 || out.empty() || events.empty()) return Usage();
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
    std::map<std::string, wavemix::MixWave*> waves;
    try {
      for (const RenderEvent& e : events)
        if (!waves.count(e.file)) waves[e.file] = mix.OpenWave(e.file);
      for (const RenderEvent& e : events) {
        // The GUI thread is idle until the event: the device plays and the pump runs.
        for (;;) {
          DispatchPosted();
          if (virtualTime.Now() >= e.ms) break;
          virtualTime.WaitForEvents(static_cast<std::uint32_t>(e.ms));
        }
        mix.PlayWave(e.channel, waves[e.file], 0, e.flags, e.loops);
      }
      for (;;) {
        DispatchPosted();
        if (!StillSounding(*mix.Session())) break;
        if (!virtualTime.WaitForEvents(std::nullopt)) break;
      }
      played = virtualTime.Wave().Recordings().back()->stream;
    } catch (...) {
      for (auto& [name, w] : waves) mix.FreeWave(w);
      throw;
    }
    for (auto& [name, w] : waves) mix.FreeWave(w);
  } catch (const wavemix::EWaveMixError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  if (!WriteWave(out, rate, played)) {
    std::cerr << "wavemix: cannot write " << out << "\n";
    return 1;
  }
  return 0;
}

int Convert(const std::vector<std::string>& args) {
  std::string file, out;
  std::uint32_t rate = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--rate" && i + 1 < args.size()) {
      const std::string& r = args[++i];
      if (r == "11025" || r == "22050" || r == "44100") rate = static_cast<std::uint32_t>(std::stoul(r));
      else return Usage();
    } else if (args[i] == "-o" && i + 1 < args.size()) {
      out = args[++i];
    } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
      file = args[i];
    } else {
      return Usage();
    }
  }
  if (file.empty() || rate == 0) return Usage();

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
  if (!args.empty()) return Usage();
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
  const std::filesystem::path settings = platform::ConfigDirectory() / "WAVEMIX.INI";
  std::cout << "Settings file: " << settings.string() << (std::filesystem::exists(settings) ? "" : " (not found)")
            << "\n";
  try {
    wavemix::HMixSession s = wavemix::WaveMixInit();
    std::cout << "Chosen device: " << s->deviceId << (s->deviceId == platform::kWaveMapper ? " (default output)" : "")
              << ", " << s->deviceName << "\n"
              << "Rate: " << s->format.samplesPerSec << " samples per second, 8-bit mono\n"
              << "Block length: " << s->blockLength << " bytes\n"
              << "Block count: " << s->blockCount << "\n"
              << "Position source: " << (s->goodWavePos == 1 ? "device" : "millisecond clock") << "\n"
              << "Remix: "
              << (s->remixProc == &wavemix::DelayRemix ? "delay (DelayRemix)" : "reset (ResetRemix)") << "\n";
    wavemix::WaveMixCloseSession(s);
  } catch (const wavemix::EWaveMixError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "convert") return Convert(args);
  if (command == "info") return Info(args);
  if (command == "play") return PlayFiles(args);
  if (command == "render") return Render(args);
  return Usage();
}
