// Music through FluidSynth with a General MIDI sound font, heard through an SDL
// audio device of its own beside the sound effects' device.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sequencer.h"

namespace platform {

// Where to look for a General MIDI sound font when the player names none: the
// system's choice first, then the fonts Debian ships.
const std::vector<std::string>& DefaultSoundFonts();
// `chosen` when the player named one (whether or not it exists: a wrong name is
// an error, not a reason to play something else), otherwise the first file of
// `candidates` that exists; empty when there is none.
std::string FindSoundFont(const std::string& chosen, const std::vector<std::string>& candidates);

class FluidSequencer final : public Sequencer {
 public:
  enum class Output {
    kAudioDevice,  // an SDL audio device pulls the sound
    kNone,         // nobody does until Render is called (tests, offline rendering)
  };

  // `soundFont`: a path, or empty for the first of DefaultSoundFonts. Nothing is
  // loaded and no device is opened until the first Open.
  explicit FluidSequencer(std::string soundFont, Output output = Output::kAudioDevice);
  ~FluidSequencer() override;
  FluidSequencer(const FluidSequencer&) = delete;
  FluidSequencer& operator=(const FluidSequencer&) = delete;

  std::uint32_t Open(const std::string& path, WindowHandle notifyWindow, std::uint32_t& deviceId) override;
  std::uint32_t Play(std::uint32_t deviceId, WindowHandle notifyWindow) override;
  std::uint32_t Stop(std::uint32_t deviceId) override;
  std::uint32_t Close(std::uint32_t deviceId) override;
  std::string ErrorText(std::uint32_t code) override;

  // Fills `frames` frames of interleaved stereo at SampleRate(), advancing the
  // piece that plays. The audio device calls it on its own thread.
  void Render(float* stereo, int frames);
  int SampleRate() const { return sampleRate_; }

 private:
  struct Synth;  // FluidSynth's settings, synthesiser and sound font
  struct Piece;  // the open file and, while it plays, its player

  std::uint32_t OpenPiece(const std::string& path, std::uint32_t& deviceId);
  // Makes the synthesiser and the audio device on first use; kSeqOk or kSeqNoMidiOutput.
  std::uint32_t StartSynth();
  bool OpenAudioDevice();
  void PinPresets(bool pin);  // keeps the open piece's instruments in memory, or lets them go
  void SilenceChannels();     // every channel back to its power-on state, nothing left sounding
  void Complain(const std::string& why);

  const std::string chosenSoundFont_;
  const Output output_;
  int sampleRate_ = 44100;
  std::uint32_t audioDevice_ = 0;  // SDL's identifier, 0 while none is open
  bool audioInitialised_ = false;
  bool soundFontFailed_ = false;    // a sound font that did not load is not tried again
  std::vector<std::string> complaints_;

  std::mutex mutex_;  // the synthesiser and the player, shared with the audio thread
  std::unique_ptr<Synth> synth_;
  std::unique_ptr<Piece> piece_;
  bool sounding_ = false;  // from Play to Stop or Close; silence is rendered otherwise
  std::uint32_t nextDeviceId_ = 1;
};

}  // namespace platform
