/*
 * Turns the component's properties into mixer calls on its one session: each setter calls the
 * mixer only when the value changes, and stores the new value after the call returns, so a throw
 * leaves the old one.
 */
#include "mixer/wave_mix_component.h"

namespace wavemix {

// playParams_ is declared before session_, so it is built first and session_ copies the handle
// WaveMixInit stored in it.
TWaveMix::TWaveMix(platform::TopLevelWindow* owner, std::uint32_t samplesPerSec)
    : TComponent(owner), playParams_(WaveMixInit(samplesPerSec), 0, nullptr), session_(playParams_.session) {}

TWaveMix::~TWaveMix() {
  // The mixer's errors cannot leave a destructor; a component whose session is
  // gone has nothing left to close anyway.
  try {
    SetChannels(0);
  } catch (const EWaveMixError&) {
  }
  try {
    SetActivated(false);
  } catch (const EWaveMixError&) {
  }
  if (session_) {
    try {
      WaveMixCloseSession(session_);
    } catch (const EWaveMixError&) {
    }
  }
}

void TWaveMix::SetActivated(bool value) {
  if (value == activated_) return;
  if (!(ComponentState() & csDesigning)) WaveMixActivate(session_, value);
  activated_ = value;
}

void TWaveMix::SetChannels(std::uint8_t mask) {
  if (mask == channels_) return;
  if (mask == 255) {
    WaveMixOpenChannel(session_, 0, mixOpenAll);
  } else if (mask == 0) {
    WaveMixCloseChannel(session_, 0, mixFlushAll);
  } else {
    // Only differing bits are touched: from 0b0101 to 0b0110, changed is 0b0011, so channel 0
    // closes and channel 1 opens.
    const unsigned changed = static_cast<unsigned>(mask ^ channels_);
    for (int i = 0; i < kChannelCount; ++i) {
      const unsigned bit = 1u << i;
      if (!(changed & bit)) continue;
      if (mask & bit)
        WaveMixOpenChannel(session_, i, mixOpenOne);
      else
        WaveMixCloseChannel(session_, i, 0);
    }
  }
  channels_ = mask;
}

MixWave* TWaveMix::OpenWave(const std::string& fileName) { return WaveMixOpenWave(session_, fileName.c_str()); }

void TWaveMix::FreeWave(MixWave* wave) { WaveMixFreeWave(session_, wave); }

void TWaveMix::PlayWave(std::int32_t channel, MixWave* wave, platform::WindowHandle notifyWindow, std::uint32_t flags,
                        std::uint16_t loops) {
  // Kept in the member so PlayParams shows the latest request, including a channel written back
  // under mixLruChannel.
  playParams_ = MixPlayParams(session_, channel, wave, flags, loops, notifyWindow);
  WaveMixPlay(&playParams_);
}

bool TWaveMix::WaveInUse(const MixWave* wave) const { return WaveMixWaveInUse(session_, wave); }

}  // namespace wavemix
