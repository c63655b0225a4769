#include "platform/sdl/audio_output.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace platform {
namespace {

constexpr int kFallbackRate = 44100;
constexpr const char* kDefaultOutputName = "Default output";
constexpr const char* kSilentOutputName = "No sound output";

// About 23 ms at 44.1 kHz (21 at 48). SDL hands a sound server one buffer at a
// time and refills it only when nearly all of it has played, so the buffer is
// both the effects' latency and the margin against a busy machine. Measured on
// a PulseAudio null sink with two compile jobs on a 2-core machine: 512 frames
// gave about 70 underruns a minute, 1024 about 2, 2048 none; an effect written
// to an idle output starts 17 to 40 ms later at 1024 (9 to 21 at 512, 35 to 80
// at 2048). The music is rendered ahead on a thread of its own and does not
// depend on it; the mix itself is only copying.
int BufferFramesFor(int rate) { return rate > 48000 ? 2048 : 1024; }

// ALSA's library prints its own errors on stderr while SDL looks for a device
// (eight lines on a machine without a sound card). SDL reports the failure that
// matters in its own words; the rest is noise to a player.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

AudioOutput::AudioOutput(Kind kind) : kind_(kind) {
  if (const char* slow = std::getenv("ORVAN_AUDIO_SLOW_CALLBACK_MS")) slowCallbackMs_ = std::clamp(std::atoi(slow), 0, 1000);
  if (kind_ == Kind::kDevice) {
    snd_lib_error_set_handler(&QuietAlsaErrors);  // SDL opens the same library
    // Starting audio starts SDL's events, which would take SIGINT and SIGTERM
    // for a quit event that a program without a window never reads: the signals
    // would be swallowed. Termination is the program's own business.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    subsystemReady_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!subsystemReady_) error_ = SDL_GetError();
    // SDL announces devices coming and going by pushing events from its own
    // threads, and on X11 a push can touch a window that the GUI thread is
    // destroying. Nothing here needs them.
    SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
    SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
    SDL_AudioSpec preferred{};
    char* name = nullptr;
    if (subsystemReady_ && SDL_GetDefaultAudioInfo(&name, &preferred, 0) == 0 && preferred.freq >= 44100 &&
        preferred.freq <= 96000)
      rate_ = preferred.freq;
    else
      rate_ = kFallbackRate;
    SDL_free(name);
  }
  bufferFrames_ = BufferFramesFor(rate_);
}

AudioOutput::~AudioOutput() {
  CloseDevice();
  if (subsystemReady_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<std::string> AudioOutput::DeviceNames() {
  std::vector<std::string> names;
  if (kind_ == Kind::kSilent) {
    names.emplace_back(kSilentOutputName);
    return names;
  }
  if (!subsystemReady_) return names;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    names.emplace_back(name ? name : "");
  }
  // The system's default output goes first. Drivers that cannot list their
  // devices still have the default one.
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

bool AudioOutput::Attach(AudioSource& source, const std::optional<std::string>& deviceName) {
  if (open_ && deviceName && *deviceName != deviceName_) CloseDevice();  // moves to the named device
  if (!open_ && !OpenDevice(deviceName.value_or(deviceName_))) return false;
  std::lock_guard lock(mutex_);
  if (std::find(sources_.begin(), sources_.begin() + sourceCount_, &source) != sources_.begin() + sourceCount_)
    return true;
  if (sourceCount_ == sources_.size()) {
    error_ = "too many sounds share the audio output";
    return false;
  }
  sources_[sourceCount_++] = &source;
  return true;
}

void AudioOutput::Detach(AudioSource& source) {
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    auto end = sources_.begin() + sourceCount_;
    auto it = std::find(sources_.begin(), end, &source);
    if (it == end) return;
    std::copy(it + 1, end, it);
    --sourceCount_;
    last = sourceCount_ == 0;
  }
  if (last) CloseDevice();
}

bool AudioOutput::OpenDevice(const std::string& name) {
  deviceName_ = name;
  if (kind_ == Kind::kSilent) {
    silentStop_ = false;
    silentThread_ = std::thread([this] { RunSilent(); });
    open_ = true;
    return true;
  }
  if (!subsystemReady_) return false;  // error_ says why
  SDL_AudioSpec want{};
  want.freq = rate_;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(bufferFrames_);
  want.userdata = this;
  want.callback = [](void* self, Uint8* stream, int bytes) {
    static_cast<AudioOutput*>(self)->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
  };
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes, so the
  // callback always mixes at our rate and buffer size.
  sdlDevice_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
  if (sdlDevice_ == 0) {
    error_ = SDL_GetError();
    return false;
  }
  SDL_PauseAudioDevice(sdlDevice_, 0);
  open_ = true;
  return true;
}

void AudioOutput::CloseDevice() {
  if (!open_) return;
  // Never with the lock held: closing waits for a mix under way, which takes it.
  if (kind_ == Kind::kSilent) {
    silentStop_ = true;
    silentThread_.join();
  } else {
    SDL_CloseAudioDevice(sdlDevice_);
    sdlDevice_ = 0;
  }
  open_ = false;
}

void AudioOutput::Mix(float* stereo, int frames) {
  std::fill(stereo, stereo + 2 * static_cast<std::size_t>(frames), 0.0f);
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < sourceCount_; ++i) sources_[i]->AddTo(stereo, frames);
  }
  for (int i = 0; i < 2 * frames; ++i) stereo[i] = std::clamp(stereo[i], -1.0f, 1.0f);
  if (slowCallbackMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(slowCallbackMs_));
}

void AudioOutput::RunSilent() {
  // Buffers at the exact real rate: the schedule is absolute, so it does not drift.
  std::vector<float> scratch(2 * static_cast<std::size_t>(bufferFrames_));
  const auto period = std::chrono::nanoseconds(std::int64_t{1000000000} * bufferFrames_ / rate_);
  auto next = std::chrono::steady_clock::now();
  while (!silentStop_.load()) {
    Mix(scratch.data(), bufferFrames_);
    next += period;
    std::this_thread::sleep_until(next);
  }
}

}  // namespace platform
