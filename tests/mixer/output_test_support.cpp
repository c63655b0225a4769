/*
 * Gives output tests access to the headless backend and its virtual wave device, lets virtual time
 * pass by draining the event loop and then waiting on the backend, builds sample ramps that never
 * hold silence, and opens a session that is ready to play.
 */
#include "tests/mixer/output_test_support.h"

#include "platform/event_loop.h"

namespace wavemix::test {

platform::HeadlessBackend& OutputTest::Backend() {
  return static_cast<platform::HeadlessBackend&>(platform::CurrentBackend());
}

const platform::VirtualWaveOut::Recording& OutputTest::Played() { return *Device().Recordings().back(); }

void OutputTest::RunFor(std::uint64_t ms) {
  const std::uint64_t end = Backend().Now() + ms;
  for (;;) {
    // Every ready step is run before the clock is checked, so messages that fall due exactly at
    // `end` are still dispatched before the loop stops.
    while (platform::Loop().Step(false)) {
    }
    if (Backend().Now() >= end) break;
    Backend().WaitForEvents(static_cast<std::uint32_t>(end));
  }
}

void OutputTest::RunUntilQuiet() {
  for (;;) {
    while (platform::Loop().Step(false)) {
    }
    if (!Backend().WaitForEvents(std::nullopt)) break;
  }
}

Bytes OutputTest::Ramp(std::size_t n, std::uint8_t first) {
  Bytes b(n);
  std::uint8_t v = first;
  for (std::size_t i = 0; i < n; ++i, ++v) {
    // The skip shifts every later sample by one: with kSilence at 128, first 126 and n 4 give 126,
    // 127, 129, 130.
    if (v == kSilence) ++v;
    b[i] = v;
  }
  return b;
}

void OutputTest::Play(int channel, MixWave* wave, std::uint32_t flags, std::uint16_t loops) {
  MixPlayParams p(session_, channel, wave, flags, loops);
  WaveMixPlay(&p);
}

HMixSession OutputTest::Ready() {
  HMixSession s = Init();
  WaveMixOpenChannel(s, 0, mixOpenAll);
  WaveMixActivate(s, true);
  return s;
}

}  // namespace wavemix::test
