// The sequencer backends a test program checks against the common rules: the
// core program lists the headless one, the backend program FluidSynth's.
#pragma once
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/sequencer.h"

struct SequencerBackend {
  const char* name;
  std::function<std::unique_ptr<platform::Sequencer>()> make;
  bool canPlay;  // a valid file opens (the FluidSynth backend needs a sound font)
};
inline void PrintTo(const SequencerBackend& b, std::ostream* out) { *out << b.name; }

std::vector<SequencerBackend> SequencerBackends();
