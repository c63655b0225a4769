/*
 * Offers only the FluidSynth sequencer, which counts as able to play only when a sound font is
 * found.
 */
#include "platform/sdl/fluid_sequencer.h"
#include "sequencer_backends.h"

std::vector<SequencerBackend> SequencerBackends() {
  const bool soundFont = !platform::FindSoundFont("", platform::DefaultSoundFonts()).empty();
  return {{"Fluid", [] { return std::make_unique<platform::FluidSequencer>("", nullptr); }, soundFont}};
}
