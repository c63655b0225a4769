#include "platform/sdl/sdl_wave_out.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/window.h"

namespace platform {
namespace {

constexpr const char* kDefaultOutputName = "Default output";
constexpr std::uint8_t kSilence = 128;  // unsigned 8-bit

// An open SDL audio device. The members below the lock line are shared with
// the audio thread and only touched while SDL's lock for this device is held
// (SDL holds it around every call of the callback).
class SdlWaveDevice final : public WaveOutDevice {
 public:
  explicit SdlWaveDevice(WindowHandle callbackWindow) : window_(callbackWindow) {}

  // Opens the SDL device and starts its thread; an SDL error code otherwise.
  std::uint32_t Open(const std::string& name, const PcmFormat& format) {
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.samplesPerSec);
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = kSdlDeviceFrames;
    want.callback = &SdlWaveDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes, and the
    // callback always sees our own format and buffer size.
    id_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
    if (id_ == 0) return kWaveErrorAllocated;
    SDL_PauseAudioDevice(id_, 0);
    return kWaveOk;
  }

  ~SdlWaveDevice() override {
    if (id_ != 0) SDL_CloseAudioDevice(id_);  // waits for the audio thread to stop
  }

  std::uint32_t Prepare(WaveBlock& block) override {
    return MarkPrepared(block);
  }

  std::uint32_t Unprepare(WaveBlock& block) override {
    return MarkUnprepared(block);
  }

  std::uint32_t Write(WaveBlock& block) override {
    if (!(block.flags.load() & kBlockPrepared)) return kWaveErrorUnprepared;
    Locked lock(id_);
    if (count_ == queue_.size()) return kWaveErrorNoMemory;
    MarkQueued(block);
    queue_[(head_ + count_) % queue_.size()] = &block;
    ++count_;
    return kWaveOk;
  }

  std::uint32_t Pause() override {
    Locked lock(id_);
    paused_ = true;
    return kWaveOk;
  }

  std::uint32_t Restart() override {
    Locked lock(id_);
    paused_ = false;
    return kWaveOk;
  }

  std::uint32_t Reset() override {
    Locked lock(id_);
    while (count_ > 0) ReturnHead();
    offset_ = 0;
    position_ = 0;
    paused_ = false;
    return kWaveOk;
  }

  std::uint32_t Position(std::uint32_t& bytes) override {
    Locked lock(id_);
    bytes = position_;
    return kWaveOk;
  }

 private:
  struct Locked {
    explicit Locked(SDL_AudioDeviceID id) : id(id) { SDL_LockAudioDevice(id); }
    ~Locked() { SDL_UnlockAudioDevice(id); }
    SDL_AudioDeviceID id;
  };

  // The audio thread, with the device lock held.
  static void Callback(void* userdata, Uint8* out, int len) {
    auto& self = *static_cast<SdlWaveDevice*>(userdata);
    std::size_t want = static_cast<std::size_t>(len);
    while (want > 0) {
      if (self.paused_ || self.count_ == 0) {
        std::memset(out, kSilence, want);  // the position stands still
        return;
      }
      WaveBlock& block = *self.queue_[self.head_];
      const std::size_t n = std::min<std::size_t>(want, block.length - self.offset_);
      std::memcpy(out, block.data + self.offset_, n);
      out += n;
      want -= n;
      self.offset_ += static_cast<std::uint32_t>(n);
      self.position_ += static_cast<std::uint32_t>(n);
      if (self.offset_ == block.length) {
        self.offset_ = 0;
        self.ReturnHead();
      }
    }
  }

  // The head block comes back: done flag, then its message. Lock held.
  void ReturnHead() {
    WaveBlock* block = queue_[head_];
    head_ = (head_ + 1) % queue_.size();
    --count_;
    MarkReturned(*block);
    PostMessage(window_, kMsgWaveOutDone, reinterpret_cast<std::uintptr_t>(this),
                reinterpret_cast<std::intptr_t>(block));
  }

  const WindowHandle window_;
  SDL_AudioDeviceID id_ = 0;
  // ---- shared with the audio thread, under the device lock ----
  std::array<WaveBlock*, 32> queue_{};
  std::size_t head_ = 0, count_ = 0;
  std::uint32_t offset_ = 0;    // bytes of the head block already played
  std::uint32_t position_ = 0;  // bytes played since open or the last reset
  bool paused_ = false;
};

bool PlayableFormat(const PcmFormat& f) {
  return f.formatTag == 1 && f.channels == 1 && f.bitsPerSample == 8 &&
         (f.samplesPerSec == 11025 || f.samplesPerSec == 22050 || f.samplesPerSec == 44100);
}

}  // namespace

std::string CutProductName(const std::string& name) {
  constexpr std::size_t kMax = 31;
  if (name.size() <= kMax) return name;
  std::size_t cut = kMax;
  // Step back over continuation bytes (10xxxxxx) to the start of a character.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

SdlWaveOut::SdlWaveOut() { audioReady_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }

SdlWaveOut::~SdlWaveOut() {
  if (audioReady_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<std::string> SdlWaveOut::Devices() {
  std::vector<std::string> names;
  if (!audioReady_) return names;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    names.emplace_back(name ? name : "");
  }
  // The system's default output goes first, as device 0. Drivers that cannot
  // list their devices still have the default one.
  char* defaultName = nullptr;
  SDL_AudioSpec defaultFormat;
  if (SDL_GetDefaultAudioInfo(&defaultName, &defaultFormat, 0) == 0 && defaultName) {
    auto it = std::find(names.begin(), names.end(), std::string(defaultName));
    if (it != names.end()) std::rotate(names.begin(), it, it + 1);
    else names.insert(names.begin(), std::string(defaultName));
    SDL_free(defaultName);
  } else if (names.empty()) {
    names.emplace_back(kDefaultOutputName);
  }
  return names;
}

bool SdlWaveOut::DeviceName(int deviceId, std::string& name) {
  std::vector<std::string> names = Devices();
  if (names.empty()) return false;
  if (deviceId == kWaveMapper || deviceId == 0) {
    name.clear();  // SDL opens its default output for a null name
    return true;
  }
  if (deviceId < 0 || deviceId >= static_cast<int>(names.size())) return false;
  name = names[static_cast<std::size_t>(deviceId)];
  return true;
}

std::uint32_t SdlWaveOut::DeviceCount() { return static_cast<std::uint32_t>(Devices().size()); }

std::uint32_t SdlWaveOut::Caps(int deviceId, WaveOutCaps& caps) {
  std::vector<std::string> names = Devices();
  if (names.empty()) return kWaveErrorBadDeviceId;
  if (deviceId == kWaveMapper) deviceId = 0;
  if (deviceId < 0 || deviceId >= static_cast<int>(names.size())) return kWaveErrorBadDeviceId;
  caps.productName = CutProductName(names[static_cast<std::size_t>(deviceId)]);
  caps.support = 0;  // SDL plays from its own thread: never synchronous
  return kWaveOk;
}

std::uint32_t SdlWaveOut::QueryFormat(int deviceId, const PcmFormat& format) {
  const std::uint32_t count = DeviceCount();
  if (count == 0 || deviceId < kWaveMapper || deviceId >= static_cast<int>(count)) return kWaveErrorBadDeviceId;
  return PlayableFormat(format) ? kWaveOk : kWaveErrorBadFormat;
}

std::uint32_t SdlWaveOut::Open(int deviceId, const PcmFormat& format, WindowHandle callbackWindow,
                               std::unique_ptr<WaveOutDevice>& device) {
  if (const std::uint32_t r = QueryFormat(deviceId, format); r != kWaveOk) return r;
  std::string name;
  if (!DeviceName(deviceId, name)) return kWaveErrorBadDeviceId;
  auto opened = std::make_unique<SdlWaveDevice>(callbackWindow);
  if (const std::uint32_t r = opened->Open(name, format); r != kWaveOk) return r;
  device = std::move(opened);
  return kWaveOk;
}

}  // namespace platform
