#include "platform/sdl/fluid_sequencer.h"

namespace platform {

// TEMPORARY: the synthesiser arrives with the music work; until then music is silent.
FluidSequencer::FluidSequencer(std::string soundFont) : soundFont_(std::move(soundFont)) {}
FluidSequencer::~FluidSequencer() = default;
std::uint32_t FluidSequencer::Open(const std::string&, WindowHandle, std::uint32_t& deviceId) {
  deviceId = 0;
  return kSeqNoMidiOutput;
}
std::uint32_t FluidSequencer::Play(std::uint32_t, WindowHandle) { return kSeqInvalidDevice; }
std::uint32_t FluidSequencer::Stop(std::uint32_t) { return kSeqInvalidDevice; }
std::uint32_t FluidSequencer::Close(std::uint32_t) { return kSeqInvalidDevice; }
std::string FluidSequencer::ErrorText(std::uint32_t code) { return SequencerErrorText(code); }

}  // namespace platform
