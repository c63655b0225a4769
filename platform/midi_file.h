// Reading Standard MIDI files far enough to check them and know how long they play.
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace platform {

struct MidiFileInfo {
  int format = 0;
  int tracks = 0;
  std::uint64_t durationMs = 0;  // to the last event of the longest track
};

struct MidiFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws MidiFileError for anything that is not a well-formed Standard MIDI file.
MidiFileInfo ParseMidiFile(std::span<const std::uint8_t> bytes);

}  // namespace platform
