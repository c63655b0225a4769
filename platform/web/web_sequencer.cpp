#include "platform/web/web_sequencer.h"

#include <emscripten.h>

#include "platform/web/web_page.h"

namespace platform {
namespace {
std::uint64_t PageNowMs() { return static_cast<std::uint64_t>(emscripten_get_now()); }
}  // namespace

WebSequencer::WebSequencer(std::string renderedDir) : renderedDir_(std::move(renderedDir)) {}

WebSequencer::~WebSequencer() {
  for (const auto& [id, d] : devices_) orvan_music_close(d.piece);
}

std::string WebSequencer::RenderedName(const std::string& midiPath) {
  const std::size_t slash = midiPath.find_last_of('/');
  std::string stem = slash == std::string::npos ? midiPath : midiPath.substr(slash + 1);
  if (const std::size_t dot = stem.find_last_of('.'); dot != std::string::npos) stem.resize(dot);
  return stem + ".ogg";
}

std::uint32_t WebSequencer::Open(const std::string& path, WindowHandle, std::uint32_t& deviceId) {
  deviceId = 0;
  MidiPiece piece;
  std::uint32_t result = CheckPieceToOpen(path, !devices_.empty(), piece);
  int page = 0;
  // A valid piece that was not rendered cannot be heard: as a synthesiser that is missing.
  if (result == kSeqOk && (page = orvan_music_open((renderedDir_ + RenderedName(path)).c_str())) == 0)
    result = kSeqNoMidiOutput;
  if (result == kSeqOk) {
    deviceId = nextId_++;
    devices_[deviceId] = Device{page, piece.info.durationMs, std::nullopt};
  }
  TraceMusicOpen(path, result, deviceId, piece.info.durationMs);
  return result;
}

std::uint32_t WebSequencer::Play(std::uint32_t deviceId, WindowHandle) {
  auto it = devices_.find(deviceId);
  if (it == devices_.end()) return kSeqInvalidDevice;
  orvan_music_play(it->second.piece);
  it->second.endsAt = PageNowMs() + it->second.lengthMs;
  TraceMusicCommand("play", deviceId);
  return kSeqOk;
}

std::uint32_t WebSequencer::Stop(std::uint32_t deviceId) {
  auto it = devices_.find(deviceId);
  if (it == devices_.end()) return kSeqInvalidDevice;
  orvan_music_stop(it->second.piece);
  it->second.endsAt.reset();
  TraceMusicCommand("stop", deviceId);
  return kSeqOk;
}

std::uint32_t WebSequencer::Close(std::uint32_t deviceId) {
  auto it = devices_.find(deviceId);
  if (it == devices_.end()) return kSeqInvalidDevice;
  orvan_music_close(it->second.piece);
  devices_.erase(it);
  TraceMusicCommand("close", deviceId);
  return kSeqOk;
}

std::optional<std::uint64_t> WebSequencer::Poll(std::uint64_t nowMs) {
  std::optional<std::uint64_t> next;
  for (auto& [id, d] : devices_) {
    if (!d.endsAt) continue;
    if (*d.endsAt <= nowMs) {
      d.endsAt.reset();  // the piece has played to its end; nothing restarts it
      TraceMusicCommand("ended", id);
    } else if (!next || *d.endsAt < *next) {
      next = d.endsAt;
    }
  }
  return next;
}

}  // namespace platform
