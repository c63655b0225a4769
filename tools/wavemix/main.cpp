// wavemix convert FILE --rate 11025|22050|44100 [-o OUT]
//   Loads FILE through the mixer's loader into a session at that rate and writes
//   the converted 8-bit mono samples, raw, to OUT or to standard output.
// wavemix info
//   Lists the output devices and the session settings as WAVEMIX.INI resolves them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mixer/wavemix.h"
#include "mixer/wavemix_internal.h"  // to name the remix strategy
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/profile.h"
#include "platform/sdl/sdl_wave_out.h"
#include "platform/wave_out.h"

namespace {

constexpr const char* kUsage =
    "usage: wavemix convert FILE --rate 11025|22050|44100 [-o OUT]\n"
    "       wavemix info\n";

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
  void Present(platform::TopLevelWindow& w) override { inner_->Present(w); }
  platform::ScreenSize Screen() override { return inner_->Screen(); }
  platform::FontEngine& Fonts() override { return inner_->Fonts(); }
  platform::WaveOutSystem& WaveOut() override { return wave_; }
  platform::Sequencer& Music() override { return inner_->Music(); }

 private:
  std::unique_ptr<platform::HeadlessBackend> inner_;
  platform::SdlWaveOut wave_;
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
  return Usage();
}
