// TWaveMix: the mixer as a component. It owns the program's one mixer session,
// opens the device through its Activated property and the channels through its
// Channels mask, and loads, frees and plays waves. Every failure is an
// EWaveMixError from the mixer, passed on unchanged.
#pragma once
#include <cstdint>
#include <string>

#include "mixer/component.h"
#include "mixer/wavemix.h"
#include "platform/types.h"

namespace wavemix {

class TWaveMix : public TComponent {
 public:
  // Creates the session (inactive, every channel closed), at `samplesPerSec`
  // when it is not 0 (see WaveMixInit).
  explicit TWaveMix(platform::TopLevelWindow* owner, std::uint32_t samplesPerSec = 0);
  // Closes every channel (what is queued is dropped), deactivates, closes the session.
  ~TWaveMix() override;

  // True opens the device and starts output; false stops it and closes the
  // device. In the design environment the value is only stored.
  bool Activated() const { return activated_; }
  void SetActivated(bool value);

  // A bit mask: bit i set means channel i is open. 255 opens all eight at once,
  // 0 closes all at once; any other change goes channel by channel from 0 to 7.
  std::uint8_t Channels() const { return channels_; }
  void SetChannels(std::uint8_t mask);

  // A loaded wave belongs to the caller until FreeWave.
  MixWave* OpenWave(const std::string& fileName);
  void FreeWave(MixWave* wave);
  // `notifyWindow` (0 for none) is told with kMsgWaveOutDone when the wave has
  // played; flags are the mixPlay flags; loops the extra repetitions.
  void PlayWave(std::int32_t channel, MixWave* wave, platform::WindowHandle notifyWindow, std::uint32_t flags,
                std::uint16_t loops);

  // Whether a wave is still waiting on a channel or sounding there, so that its
  // owner knows when releasing it would cut nothing off.
  bool WaveInUse(const MixWave* wave) const;

  HMixSession Session() const { return session_; }
  // The parameters of the latest PlayWave; with mixLruChannel, `channel` is
  // the channel the mixer chose.
  const MixPlayParams& PlayParams() const { return playParams_; }

 private:
  MixPlayParams playParams_;
  HMixSession session_ = nullptr;
  bool activated_ = false;
  std::uint8_t channels_ = 0;
};

}  // namespace wavemix
