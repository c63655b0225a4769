/*
 * Tracks each opened MIDI piece as a device that holds its length and, while it plays, the virtual
 * time it ends, read through the clock function given at construction. Open passes
 * CheckPieceToOpen whether a device is already open. Play sets the end, while Stop and ActAt clear
 * it. The backend asks NextActionTime for the earliest end and calls ActAt when its clock reaches
 * it.
 */
#include "platform/headless/headless_sequencer.h"

namespace platform {

HeadlessSequencer::HeadlessSequencer(std::function<std::uint64_t()> now) : now_(std::move(now)) {}

std::uint32_t HeadlessSequencer::Open(const std::string& path, WindowHandle, std::uint32_t& deviceId) {
  deviceId = 0;
  MidiPiece piece;
  const std::uint32_t result = CheckPieceToOpen(path, !devices_.empty(), piece);
  if (result == kSeqOk) {
    // Ids come from a counter that is never reset here, so a closed device's id is not handed out
    // again.
    deviceId = nextId_++;
    devices_[deviceId] = Device{path, piece.info.durationMs, std::nullopt};
  }
  TraceMusicOpen(path, result, deviceId, piece.info.durationMs);
  return result;
}

std::uint32_t HeadlessSequencer::Play(std::uint32_t deviceId, WindowHandle) {
  auto it = devices_.find(deviceId);
  if (it == devices_.end()) return kSeqInvalidDevice;
  // Playing again restarts the count: a 3000 ms piece played at 5000 ends at 8000, even if it was
  // already playing.
  it->second.endsAt = now_() + it->second.lengthMs;
  TraceMusicCommand("play", deviceId);
  return kSeqOk;
}

std::uint32_t HeadlessSequencer::Stop(std::uint32_t deviceId) {
  auto it = devices_.find(deviceId);
  if (it == devices_.end()) return kSeqInvalidDevice;
  it->second.endsAt.reset();
  TraceMusicCommand("stop", deviceId);
  return kSeqOk;
}

std::uint32_t HeadlessSequencer::Close(std::uint32_t deviceId) {
  if (devices_.erase(deviceId) == 0) return kSeqInvalidDevice;
  TraceMusicCommand("close", deviceId);
  return kSeqOk;
}

std::string HeadlessSequencer::ErrorText(std::uint32_t code) { return SequencerErrorText(code); }

std::optional<std::uint64_t> HeadlessSequencer::NextActionTime() {
  std::optional<std::uint64_t> next;
  for (const auto& [id, d] : devices_)
    if (d.endsAt && (!next || *d.endsAt < *next)) next = d.endsAt;
  return next;
}

void HeadlessSequencer::ActAt(std::uint64_t now) {
  for (auto& [id, d] : devices_)
    if (d.endsAt && *d.endsAt <= now) {
      d.endsAt.reset();  // the piece has played to its end; nothing restarts it
      TraceMusicCommand("ended", id);
    }
}

bool HeadlessSequencer::Playing(std::uint32_t deviceId) const {
  auto it = devices_.find(deviceId);
  return it != devices_.end() && it->second.endsAt.has_value();
}

}  // namespace platform
