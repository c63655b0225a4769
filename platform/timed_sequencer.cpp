/*
 * Keeps a table of open devices keyed by ids counted up from 1, each holding its backend piece
 * number, its length from the checked file and, while playing, the clock time it ends. Open checks
 * and loads, Play starts the piece and sets that end, Stop clears it and Close drops the entry.
 * EndPieces, polled with the clock, clears ended pieces and reports the nearest end still ahead.
 */
#include "platform/timed_sequencer.h"

namespace platform {

std::uint32_t TimedSequencer::Open(const std::string& path, WindowHandle, std::uint32_t& deviceId) {
  deviceId = 0;
  MidiPiece checked;
  // The check is told whether any device is already open; any result other than kSeqOk skips
  // loading, leaves deviceId at 0 and is still traced.
  std::uint32_t result = CheckPieceToOpen(path, !devices_.empty(), checked);
  int piece = 0;
  if (result == kSeqOk) result = Load(path, piece);
  if (result == kSeqOk) {
    deviceId = nextId_++;
    devices_[deviceId] = Device{piece, checked.info.durationMs, std::nullopt};
  }
  TraceMusicOpen(path, result, deviceId, checked.info.durationMs);
  return result;
}

std::uint32_t TimedSequencer::Play(std::uint32_t deviceId, WindowHandle) {
  auto it = devices_.find(deviceId);
  if (it == devices_.end()) return kSeqInvalidDevice;
  Start(it->second.piece);
  // Playing again restarts the piece and moves its end: Now 5000 with a length of 120000 gives an
  // end at 125000.
  it->second.endsAt = Now() + it->second.lengthMs;
  TraceMusicCommand("play", deviceId);
  return kSeqOk;
}

std::uint32_t TimedSequencer::Stop(std::uint32_t deviceId) {
  auto it = devices_.find(deviceId);
  if (it == devices_.end()) return kSeqInvalidDevice;
  Halt(it->second.piece);
  it->second.endsAt.reset();
  TraceMusicCommand("stop", deviceId);
  return kSeqOk;
}

std::uint32_t TimedSequencer::Close(std::uint32_t deviceId) {
  auto it = devices_.find(deviceId);
  if (it == devices_.end()) return kSeqInvalidDevice;
  Unload(it->second.piece);
  devices_.erase(it);
  TraceMusicCommand("close", deviceId);
  return kSeqOk;
}

std::optional<std::uint64_t> TimedSequencer::EndPieces(std::uint64_t now) {
  for (auto& [id, d] : devices_)
    if (d.endsAt && *d.endsAt <= now) {
      d.endsAt.reset();  // the piece has played to its end; nothing restarts it
      TraceMusicCommand("ended", id);
    }
  return NextEnd();
}

std::optional<std::uint64_t> TimedSequencer::NextEnd() const {
  std::optional<std::uint64_t> next;
  for (const auto& [id, d] : devices_)
    if (d.endsAt && (!next || *d.endsAt < *next)) next = d.endsAt;
  return next;
}

bool TimedSequencer::Playing(std::uint32_t deviceId) const {
  auto it = devices_.find(deviceId);
  return it != devices_.end() && it->second.endsAt.has_value();
}

void TimedSequencer::UnloadAll() {
  for (const auto& [id, d] : devices_) Unload(d.piece);
  devices_.clear();
}

}  // namespace platform
