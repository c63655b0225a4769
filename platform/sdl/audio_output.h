// The one audio output that the sound effects and the music share, as SDL games
// do: one device at the output's own rate, float stereo, and sources added into
// it on the audio thread. Without sound (kSilent) a thread of our own keeps the
// same time and throws the samples away, so every source behaves as with a card.
//
// The audio thread only adds samples and sets flags: it never waits for the GUI
// thread for long, never allocates and never calls SDL or X. Sources keep what
// they share with it under Lock(), held around every mix and only briefly by
// the GUI thread.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Audio thread, Lock() held: adds `frames` frames of interleaved stereo at the
  // output's rate to `stereo`.
  virtual void AddTo(float* stereo, int frames) = 0;
};

class AudioOutput {
 public:
  enum class Kind {
    kDevice,  // an SDL audio device
    kSilent,  // no sound card: real time, no sound
  };

  // Starts SDL's audio subsystem for kDevice; without a working driver the
  // device list is empty and nothing opens.
  explicit AudioOutput(Kind kind);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  Kind OutputKind() const { return kind_; }
  // Frames per second: the default device's own rate where the system tells it,
  // else 44100. It stays the same for the life of the output.
  int Rate() const { return rate_; }
  // Frames that the audio thread mixes at a time.
  int BufferFrames() const { return bufferFrames_; }

  // Playback device names, the system's default output first.
  std::vector<std::string> DeviceNames();

  // GUI thread. Adds a source, opening the device first if none is open. With a
  // `deviceName` (empty for the default output) the device is that one, and an
  // output open on another is opened again there; without one, whatever is open
  // will do. False, with LastError() saying why, when no device opens.
  bool Attach(AudioSource& source, const std::optional<std::string>& deviceName);
  // GUI thread. Removes a source; the device closes with the last one.
  void Detach(AudioSource& source);
  const std::string& LastError() const { return error_; }

  std::mutex& Lock() { return mutex_; }

 private:
  bool OpenDevice(const std::string& name);
  void CloseDevice();
  void Mix(float* stereo, int frames);  // audio thread
  void RunSilent();                     // the silent output's thread

  const Kind kind_;
  int rate_ = 44100;
  int bufferFrames_ = 512;
  bool subsystemReady_ = false;
  std::string error_;
  bool open_ = false;
  std::string deviceName_;        // the open device; empty for the default output
  std::uint32_t sdlDevice_ = 0;   // SDL's identifier, kDevice only
  std::thread silentThread_;      // kSilent only
  std::atomic<bool> silentStop_{false};
  int slowCallbackMs_ = 0;        // ORVAN_AUDIO_SLOW_CALLBACK_MS: a busy machine, for tests

  std::mutex mutex_;  // the sources and what they share with the audio thread
  std::array<AudioSource*, 4> sources_{};
  std::size_t sourceCount_ = 0;
};

}  // namespace platform
