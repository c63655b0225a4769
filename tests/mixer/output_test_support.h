// What the output tests share: a session on the virtual device, ways to let
// virtual time pass with or without the GUI thread running, and what the device
// played.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mixer/wavemix_internal.h"
#include "tests/mixer/test_support.h"

namespace wavemix::test {


class OutputTest : public MixerTest {
 protected:
  platform::HeadlessBackend& Backend();
  platform::VirtualWaveOut& Device() { return Backend().Wave(); }
  // Everything the latest device played so far (128 where it had nothing).
  const platform::VirtualWaveOut::Recording& Played();
  // The GUI thread runs for `ms` of virtual time: messages are dispatched as they come.
  void RunFor(std::uint64_t ms);
  // The GUI thread runs until nothing more can happen (the device has run dry).
  void RunUntilQuiet();
  // Samples 0, 1, 2, ... (mod 256, skipping 128 so that no sample is silence).
  static Bytes Ramp(std::size_t n, std::uint8_t first = 0);

  void Play(int channel, MixWave* wave, std::uint32_t flags = 0, std::uint16_t loops = 0);
  // A session with channels 0..7 open and the device active.
  HMixSession Ready();
};

}  // namespace wavemix::test
