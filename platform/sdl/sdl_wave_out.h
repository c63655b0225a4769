// Wave output on SDL2's audio devices. Device 0 is the system's default output,
// the other playback devices follow in SDL's order; kWaveMapper also means the
// default output. SDL converts our 8-bit mono to whatever the hardware takes, so
// every device plays the mixer's three rates.
//
// An open device pulls 256 frames at a time from its audio thread (about 23 ms
// at 11025 samples per second), so a block written to an idle device is heard
// within about that long. The audio thread takes written blocks in order, and of
// the program it touches only a finished block's done flag and the message that
// it posts; with nothing queued it plays silence and its position stands still.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/wave_out.h"

namespace platform {

// Frames the audio thread asks for at a time.
constexpr int kSdlDeviceFrames = 256;

class SdlWaveOut final : public WaveOutSystem {
 public:
  // Starts SDL's audio subsystem (SDL counts the users of a subsystem); without
  // a working audio driver the device list is empty.
  SdlWaveOut();
  ~SdlWaveOut() override;
  SdlWaveOut(const SdlWaveOut&) = delete;
  SdlWaveOut& operator=(const SdlWaveOut&) = delete;

  std::uint32_t DeviceCount() override;
  std::uint32_t Caps(int deviceId, WaveOutCaps& caps) override;
  std::uint32_t QueryFormat(int deviceId, const PcmFormat& format) override;
  std::uint32_t Open(int deviceId, const PcmFormat& format, WindowHandle callbackWindow,
                     std::unique_ptr<WaveOutDevice>& device) override;

  // The SDL device name to open for `deviceId`; empty for the default output.
  // False for an id outside the list.
  bool DeviceName(int deviceId, std::string& name);

 private:
  // Playback device names, the default output first.
  std::vector<std::string> Devices();

  bool audioReady_ = false;
};

// A product name cut to the 31 bytes a device record holds, without splitting a
// UTF-8 character.
std::string CutProductName(const std::string& name);

}  // namespace platform
