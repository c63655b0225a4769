// Music through FluidSynth with a General MIDI sound font, heard through the
// audio output that the sound effects share.
//
// With an output, FluidSynth lives on a music thread of its own: it loads the
// sound font and each piece's instruments, and renders ahead into a ring that
// the audio thread only copies from. The GUI thread checks what it can check at
// once (the file, the device, the sound font) and hands the rest over, so
// opening a piece never waits for the disk and a busy moment never gaps the music.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sequencer.h"
#include "platform/stereo_ring.h"

namespace platform {

class AudioOutput;
class FluidEngine;

// Where to look for a General MIDI sound font when the player names none: the
// system's choice first, then the fonts Debian ships.
const std::vector<std::string>& DefaultSoundFonts();
// `chosen` when the player named one (whether or not it exists: a wrong name is
// an error, not a reason to play something else), otherwise the first file of
// `candidates` that exists; empty when there is none.
std::string FindSoundFont(const std::string& chosen, const std::vector<std::string>& candidates);

class FluidSequencer final : public Sequencer {
 public:
  // `soundFont`: a path, or empty for the first of DefaultSoundFonts. `output`:
  // where the music is heard; without one nothing plays until Render is called,
  // on the caller's thread (tests, offline rendering). Nothing is loaded until
  // Preload or the first Open.
  FluidSequencer(std::string soundFont, AudioOutput* output);
  ~FluidSequencer() override;
  FluidSequencer(const FluidSequencer&) = delete;
  FluidSequencer& operator=(const FluidSequencer&) = delete;

  // Starts loading the sound font now (in the background, with an output), so
  // that the first piece does not wait for it.
  void Preload();

  std::uint32_t Open(const std::string& path, WindowHandle notifyWindow, std::uint32_t& deviceId) override;
  std::uint32_t Play(std::uint32_t deviceId, WindowHandle notifyWindow) override;
  std::uint32_t Stop(std::uint32_t deviceId) override;
  std::uint32_t Close(std::uint32_t deviceId) override;

  // Without an output: fills `frames` frames of interleaved stereo at
  // SampleRate(), advancing the piece that plays.
  void Render(float* stereo, int frames);
  int SampleRate() const { return sampleRate_; }

 private:
  struct RingSource;  // the music as the audio output sees it

  // kSeqOk once the sound font has loaded and the music can be heard.
  std::uint32_t StartSynth();
  // Runs `job` on the music thread (at once, here, without an output), in order.
  void Do(std::function<void(FluidEngine&)> job);
  void RunMusicThread();
  void Complain(const std::string& why);

  const std::string chosenSoundFont_;
  AudioOutput* const output_;
  int sampleRate_ = 44100;

  // ---- the GUI thread's side ----
  bool preloaded_ = false;
  std::shared_future<bool> fontLoaded_;
  bool soundFontFailed_ = false;  // a sound font that did not load is not tried again
  bool attached_ = false;         // the ring is a source of the output
  std::vector<std::string> complaints_;
  std::uint32_t openId_ = 0;      // the open piece's device; 0 when none is open
  std::uint32_t nextDeviceId_ = 1;

  // ---- the music thread's ----
  std::unique_ptr<FluidEngine> engine_;
  StereoRing ring_;
  std::unique_ptr<RingSource> source_;
  std::thread thread_;
  std::mutex jobsMutex_;
  std::condition_variable jobsReady_;
  std::deque<std::function<void(FluidEngine&)>> jobs_;
  bool quit_ = false;
};

}  // namespace platform
