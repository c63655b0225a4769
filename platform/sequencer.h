// Music: a file opened on a sequencer device chosen by its extension, played once
// in the background. Every call returns 0 or an error code that ErrorText explains.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/midi_file.h"
#include "platform/types.h"

namespace platform {

enum SequencerError : std::uint32_t {
  kSeqOk = 0,
  kSeqInvalidDevice = 257,     // no device with that identifier is open
  kSeqHardware = 262,          // the output failed
  kSeqUnknownDeviceType = 266, // no device plays files with this extension
  kSeqFileNotFound = 275,
  kSeqDeviceBusy = 265,        // the device is already open
  kSeqInvalidFile = 296,       // not a Standard MIDI file
  kSeqNoMidiOutput = 343,      // no synthesiser or no sound output
};

class Sequencer {
 public:
  virtual ~Sequencer() = default;
  // Opens `path` and waits for the device; on success `deviceId` is non-zero.
  virtual std::uint32_t Open(const std::string& path, WindowHandle notifyWindow, std::uint32_t& deviceId) = 0;
  // Starts from the beginning and returns at once; plays once.
  virtual std::uint32_t Play(std::uint32_t deviceId, WindowHandle notifyWindow) = 0;
  virtual std::uint32_t Stop(std::uint32_t deviceId) = 0;   // waits
  virtual std::uint32_t Close(std::uint32_t deviceId) = 0;  // waits
  // The same text on every backend (SequencerErrorText).
  std::string ErrorText(std::uint32_t code) const;
};

Sequencer& Music();

// The text for a sequencer error code, the same on every backend.
std::string SequencerErrorText(std::uint32_t code);
// Whether the extension of `path` names the MIDI sequencer (".mid", in any case);
// every backend opens only such files.
bool OpensOnMidiSequencer(const std::string& path);

// A piece as a sequencer holds it: the file's bytes and what they were found to be.
struct MidiPiece {
  std::vector<std::uint8_t> bytes;
  MidiFileInfo info;
};
// Far beyond any real piece (a long General MIDI song is well under 1 MB).
constexpr std::uint64_t kMaxMidiFileBytes = 16u << 20;
// Reads and checks a MIDI file as every backend opens one: kSeqFileNotFound when it
// cannot be read (missing, unreadable, not a regular file), kSeqInvalidFile when it
// is not a Standard MIDI file or is larger than kMaxMidiFileBytes. `why`, when
// given, receives the particular reason ("not a regular file", "truncated track").
std::uint32_t ReadMidiPiece(const std::string& path, MidiPiece& piece, std::string* why = nullptr);

// What every sequencer checks, in this order, before it opens `path`: that its
// extension names the MIDI sequencer, that no piece is open already (`busy`: one
// sequencer, one piece), and the file itself (ReadMidiPiece).
std::uint32_t CheckPieceToOpen(const std::string& path, bool busy, MidiPiece& piece);

// A sequencer's trace records, written alike by every backend so that their
// traces compare: an open ("open" with the device and the piece's length, or
// "error" with the code), and then "play", "stop", "close" or "ended".
void TraceMusicOpen(const std::string& path, std::uint32_t result, std::uint32_t deviceId, std::uint64_t lengthMs);
void TraceMusicCommand(std::string_view op, std::uint32_t deviceId);

}  // namespace platform
