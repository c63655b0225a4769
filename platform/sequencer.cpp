/*
 * Gives every sequencer backend the same error texts, file checks and trace records.
 * CheckPieceToOpen accepts a path only with a ".mid" extension, then refuses when a piece is
 * already open, then reads and parses the file through ReadMidiPiece, which turns read and parse
 * exceptions into sequencer codes. The trace functions write opens and later commands in one
 * shape.
 */
#include "platform/sequencer.h"

#include <cctype>

#include "platform/exe_path.h"
#include "platform/file_read.h"
#include "platform/trace.h"

namespace platform {

std::string SequencerErrorText(std::uint32_t code) {
  switch (code) {
    case kSeqOk: return "The specified command was carried out.";
    case kSeqInvalidDevice: return "Invalid device ID. Use the ID given to the device when the device was opened.";
    case kSeqHardware: return "The sound output failed while playing the music.";
    case kSeqDeviceBusy: return "The music device is already in use. Close it and try again.";
    case kSeqUnknownDeviceType: return "No music device can play files with this extension.";
    case kSeqFileNotFound: return "Cannot find the specified music file.";
    case kSeqInvalidFile: return "The file is not a valid MIDI file.";
    case kSeqNoMidiOutput: return "No MIDI synthesiser is available: no sound font or no sound output was found.";
    // Codes not listed, such as 300, give "Unknown music device error 300."
    default: return "Unknown music device error " + std::to_string(code) + ".";
  }
}

std::string Sequencer::ErrorText(std::uint32_t code) const { return SequencerErrorText(code); }

bool OpensOnMidiSequencer(const std::string& path) {
  // Only the last dot after the last separator starts an extension.
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: in "music.d/song" the dot is at 5 and the
  // slash at 7, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "mid";
}

std::uint32_t ReadMidiPiece(const std::string& path, MidiPiece& piece, std::string* why) {
  try {
    piece.bytes = ReadRegularFile(path, kMaxMidiFileBytes);
    piece.info = ParseMidiFile(piece.bytes);
  } catch (const FileReadError& e) {
    if (why) *why = e.what();
    // A file over kMaxMidiFileBytes counts as invalid; any other read failure counts as not found.
    return e.reason == FileReadError::Reason::kTooLarge ? kSeqInvalidFile : kSeqFileNotFound;
  } catch (const MidiFileError& e) {
    if (why) *why = e.what();
    return kSeqInvalidFile;
  }
  return kSeqOk;
}

std::uint32_t CheckPieceToOpen(const std::string& path, bool busy, MidiPiece& piece) {
  if (!OpensOnMidiSequencer(path)) return kSeqUnknownDeviceType;
  if (busy) return kSeqDeviceBusy;
  // The file is read only after both cheaper checks pass, so a busy device never reads it.
  return ReadMidiPiece(path, piece);
}

void TraceMusicOpen(const std::string& path, std::uint32_t result, std::uint32_t deviceId, std::uint64_t lengthMs) {
  // A success records the device and the piece's length; a failure records only the code.
  if (result == kSeqOk)
    trace::Event("music").Str("op", "open").Str("file", RelativeToExecutable(path)).Int("device", deviceId).Int(
        "ms", static_cast<std::int64_t>(lengthMs));
  else
    trace::Event("music").Str("op", "error").Str("file", RelativeToExecutable(path)).Int("code", result);
}

void TraceMusicCommand(std::string_view op, std::uint32_t deviceId) {
  trace::Event("music").Str("op", op).Int("device", deviceId);
}

}  // namespace platform
