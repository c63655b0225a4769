// The session's output side: the byte timeline, activation, the callback window
// and the remix strategies.
//
// Mixing into device blocks is not built yet. Until it is, a session can be
// activated and take play requests, which are validated, placed and queued on
// the timeline at position 0, but no block is mixed or written, so the device
// queue stays empty and nothing sounds. The routines below keep the shape the
// block pump will fill in.
#include "mixer/wavemix_internal.h"
#include "platform/window.h"

namespace wavemix {
namespace {

void OpenWaveDevice(MixSession&) {}
void CloseWaveDevice(MixSession&) {}

}  // namespace

MixSession* deviceOwner = nullptr;

std::int32_t AddDelta(std::uint32_t deviceBytes, std::int32_t delta) {
  return WrapAdd(static_cast<std::int32_t>(deviceBytes), delta);
}
std::int32_t SubtractDelta(std::uint32_t deviceBytes, std::int32_t delta) {
  return WrapAdd(static_cast<std::int32_t>(deviceBytes), -delta);
}

std::intptr_t CallbackWindowProc(platform::WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
  if (msg == platform::kMsgWaveOutDone) {
    WaveMixPump();
    return 0;
  }
  return platform::DefWindowProc(window, msg, wParam, lParam);
}

std::int32_t GetCurrentPosition(MixSession&, std::uint8_t) { return 0; }

void SetCurrentPosition(MixSession& s, std::int32_t position) { s.mixPosition = position; }

bool DeviceQueueEmpty() { return true; }

void RestartIfIdle(MixSession& s) {
  if (!DeviceQueueEmpty()) return;
  for (int c = 0; c < kChannelCount; ++c)
    if (!IsClosed(s, c) && s.channels[c]) return;
  SetCurrentPosition(s, 0);
}

void WriteNewOutput(MixSession&) {}

void ReleasePlayedNodes(MixSession& s) { ReleaseNodesEndedBy(s, GetCurrentPosition(s, 1)); }

void WaveMixPump() {
  currentSession = deviceOwner;
  if (!deviceOwner) return;
  ReleasePlayedNodes(*deviceOwner);
}

void ResetRemix(std::int32_t position, PlayNode*) {
  if (currentSession) currentSession->mixPosition = position;
}

void DelayRemix(std::int32_t, PlayNode* node) {
  // The new wave waits for the output already mixed instead of cutting into it.
  if (node && currentSession) {
    const std::int32_t shift = WrapAdd(currentSession->mixPosition, -node->start);
    node->start = WrapAdd(node->start, shift);
    node->end = WrapAdd(node->end, shift);  // an endless end wraps below start and is restored
    if (node->start > node->end) node->end = kNoEnd;
  }
  WaveMixPump();
}

void WaveMixActivate(HMixSession session, bool activate) {
  MixSession& s = *CheckSession(session);
  currentSession = &s;
  if (activate) {
    if (deviceOwner) {
      if (deviceOwner == &s) return;
      Fail("Resource is already allocated to a process");
    }
    deviceOwner = &s;
    try {
      OpenWaveDevice(s);
    } catch (...) {
      deviceOwner = nullptr;
      throw;
    }
    s.active = 1;
    SetCurrentPosition(s, s.mixPosition);
    return;
  }
  if (s.active == 1) s.mixPosition = GetCurrentPosition(s, s.goodWavePos);
  CloseWaveDevice(s);
  s.active = 0;
  if (deviceOwner == &s) deviceOwner = nullptr;
}

}  // namespace wavemix
