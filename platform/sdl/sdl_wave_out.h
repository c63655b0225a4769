// Wave output through the shared audio output (audio_output.h). Device 0 is the
// system's default output, the other playback devices follow in SDL's order;
// kWaveMapper also means the default output. Every device plays the mixer's
// three rates: blocks are converted to the output's rate as they play.
//
// The audio thread takes written blocks in order and, of the program, touches
// only a finished block's done flag and a list of finished blocks. The GUI thread
// posts their done messages itself (DeliverFinished), as its loop goes round:
// with nothing queued a device plays silence and its position stands still.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/polled_wave_out.h"

namespace platform {

class AudioOutput;
class SdlWaveDevice;

// How long the output's own buffers take to play out after the last block has
// come back: a program that ends then has been heard to the end.
constexpr std::uint32_t kSdlOutputTailMs = 100;

class SdlWaveOut final : public PolledWaveOut {
 public:
  explicit SdlWaveOut(AudioOutput& output);
  ~SdlWaveOut() override;
  SdlWaveOut(const SdlWaveOut&) = delete;
  SdlWaveOut& operator=(const SdlWaveOut&) = delete;

  std::uint32_t DeviceCount() override;
  std::uint32_t Caps(int deviceId, WaveOutCaps& caps) override;
  std::uint32_t QueryFormat(int deviceId, const PcmFormat& format) override;
  std::uint32_t Open(int deviceId, const PcmFormat& format, WindowHandle callbackWindow,
                     std::unique_ptr<WaveOutDevice>& device) override;

  // Why the last Open failed, in the audio system's words.
  const std::string& LastOpenError() const { return lastOpenError_; }

 private:
  friend class SdlWaveDevice;
  AudioOutput& output_;
  std::string lastOpenError_;
};

// A product name cut to the 31 bytes a device record holds, without splitting a
// UTF-8 character.
std::string CutProductName(const std::string& name);

}  // namespace platform
