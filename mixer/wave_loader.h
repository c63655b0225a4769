// Reading a WAVE file into a wave record in the mixer's output format.
#pragma once
#include <cstddef>
#include <memory>

#include "mixer/wavemix.h"

namespace wavemix {

struct WaveRecordDeleter {
  void operator()(MixWave* wave) const;
};
using OwnedWave = std::unique_ptr<MixWave, WaveRecordDeleter>;

// Bytes to read instead of a file (the fuzzer uses this); the name is still
// what the record and the messages show.
struct WaveBytes {
  const void* data = nullptr;
  std::size_t size = 0;
};

// Everything WaveMixOpenWave does once the session and the device's format have
// been accepted: read `fileName` (or `bytes`) and convert it to `target`. Throws
// EWaveMixError; nothing is left allocated or open when it does.
OwnedWave LoadWave(const platform::PcmFormat& target, const char* fileName, const WaveBytes* bytes = nullptr);

}  // namespace wavemix
