#include "platform/headless/headless_sequencer.h"


#include "platform/exe_path.h"
#include "platform/trace.h"

namespace platform {

HeadlessSequencer::HeadlessSequencer(std::function<std::uint64_t()> now) : now_(std::move(now)) {}

std::uint32_t HeadlessSequencer::Open(const std::string& path, WindowHandle, std::uint32_t& deviceId) {
  deviceId = 0;
  auto fail = [&](std::uint32_t code) {
    trace::Event("music").Str("op", "error").Str("file", RelativeToExecutable(path)).Int("code", code);
    return code;
  };
  if (!OpensOnMidiSequencer(path)) return fail(kSeqUnknownDeviceType);
  if (!devices_.empty()) return fail(kSeqDeviceBusy);  // one sequencer, as on the desktop
  MidiPiece piece;
  if (const std::uint32_t read = ReadMidiPiece(path, piece); read != kSeqOk) return fail(read);
  deviceId = nextId_++;
  devices_[deviceId] = Device{path, piece.info.durationMs, std::nullopt};
  trace::Event("music").Str("op", "open").Str("file", RelativeToExecutable(path)).Int("device", deviceId).Int("ms",
                                                                                         static_cast<std::int64_t>(piece.info.durationMs));
  return kSeqOk;
}

std::uint32_t HeadlessSequencer::Play(std::uint32_t deviceId, WindowHandle) {
  auto it = devices_.find(deviceId);
  if (it == devices_.end()) return kSeqInvalidDevice;
  it->second.endsAt = now_() + it->second.lengthMs;
  trace::Event("music").Str("op", "play").Int("device", deviceId);
  return kSeqOk;
}

std::uint32_t HeadlessSequencer::Stop(std::uint32_t deviceId) {
  auto it = devices_.find(deviceId);
  if (it == devices_.end()) return kSeqInvalidDevice;
  it->second.endsAt.reset();
  trace::Event("music").Str("op", "stop").Int("device", deviceId);
  return kSeqOk;
}

std::uint32_t HeadlessSequencer::Close(std::uint32_t deviceId) {
  if (devices_.erase(deviceId) == 0) return kSeqInvalidDevice;
  trace::Event("music").Str("op", "close").Int("device", deviceId);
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
      trace::Event("music").Str("op", "ended").Int("device", id);
    }
}

bool HeadlessSequencer::Playing(std::uint32_t deviceId) const {
  auto it = devices_.find(deviceId);
  return it != devices_.end() && it->second.endsAt.has_value();
}

}  // namespace platform
