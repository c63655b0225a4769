// The session's output side: the byte timeline, mixing the channels into output
// blocks, the pump that keeps the device supplied, the two remix strategies, the
// callback window, opening and closing the device, and activation.
//
// Everything the play, pump and mix paths touch exists from the moment the
// device opens: six blocks, prepared once. Nothing on those paths allocates.
#include <algorithm>
#include <new>
#include <string>

#include "mixer/wavemix_internal.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "platform/window.h"

namespace wavemix {

MixSession* deviceOwner = nullptr;
OutputBlock* outputBlocks[kOutputBlockCount] = {};
OutputBlock* deviceQueueHead = nullptr;

namespace {

OutputBlock* deviceQueueTail = nullptr;

// The device queue is only ever changed here; a correct engine never trips this.
void QueueAlarm() { platform::trace::Event("mixer_alarm").Str("what", "device queue"); }

void AppendToDeviceQueue(OutputBlock* block) {
  if (block == deviceQueueTail) {
    QueueAlarm();
    return;
  }
  block->next = nullptr;
  if (deviceQueueTail)
    deviceQueueTail->next = block;
  else
    deviceQueueHead = block;
  deviceQueueTail = block;
}

void UnlinkFromDeviceQueue(OutputBlock* block) {
  OutputBlock* before = nullptr;
  for (OutputBlock* b = deviceQueueHead; b; before = b, b = b->next) {
    if (b != block) continue;
    if (before)
      before->next = block->next;
    else
      deviceQueueHead = block->next;
    if (deviceQueueTail == block) deviceQueueTail = before;
    block->next = nullptr;
    if (before && before->next == before) QueueAlarm();
    return;
  }
}

// Every block of the device queue becomes free and the queue empty.
void ReleaseDeviceQueue() {
  while (OutputBlock* b = deviceQueueHead) {
    deviceQueueHead = b->next;
    b->next = nullptr;
    b->available = 1;
  }
  deviceQueueTail = nullptr;
}

// Frees the blocks from `from` to the end of the device queue, which were never
// handed to the device.
void ReleaseUnwrittenFrom(OutputBlock* from) {
  while (from) {
    OutputBlock* next = from->next;
    UnlinkFromDeviceQueue(from);
    from->available = 1;
    from = next;
  }
}

std::uint32_t DeviceBytes(MixSession& s) {
  std::uint32_t bytes = 0;
  if (s.waveOut && s.waveOut->Position(bytes) != platform::kWaveOk) bytes = 0;
  return bytes;
}

// Restarts a device that was paused to start several blocks together, also when
// a write fails half-way: what was written before the failure must still play.
class PausedForStart {
 public:
  PausedForStart(MixSession& s, bool pause) : device_(pause ? s.waveOut.get() : nullptr) {
    if (device_) device_->Pause();
  }
  ~PausedForStart() {
    if (device_) device_->Restart();
  }
  PausedForStart(const PausedForStart&) = delete;
  PausedForStart& operator=(const PausedForStart&) = delete;

 private:
  platform::WaveOutDevice* device_;
};

// ---- opening and closing the device ----

void FreeBlocks(MixSession& s) {
  for (OutputBlock*& b : outputBlocks) {
    if (!b) continue;
    if (s.waveOut) s.waveOut->Unprepare(b->header);
    delete b;
    b = nullptr;
  }
}

void AllocateBlocks(MixSession& s) {
  for (OutputBlock*& b : outputBlocks) {
    b = new (std::nothrow) OutputBlock;
    if (!b) {
      FreeBlocks(s);
      Fail(kOutOfMemoryText);
    }
    b->header.data = b->data;
    b->header.length = static_cast<std::uint32_t>(s.blockLength);
    b->available = 1;
  }
}

void PrepareBlocks(MixSession& s) {
  for (OutputBlock* b : outputBlocks) {
    const std::uint32_t r = s.waveOut->Prepare(b->header);
    if (r != platform::kWaveOk) {
      FreeBlocks(s);
      Fail("Unable to prepare wave header #" + std::to_string(r));
    }
    b->header.flags.fetch_or(platform::kBlockDone);
  }
}

void OpenWaveDevice(MixSession& s) {
  if (s.waveOut) return;
  const platform::WindowHandle window = platform::CreateHiddenWindow(kCallbackClassName);
  if (!window) Fail("Failed to create callback window");
  std::unique_ptr<platform::WaveOutDevice> device;
  std::uint32_t r;
  try {
    r = platform::WaveOut().Open(s.deviceId, s.format, window, device);
  } catch (...) {  // a library that throws instead of answering with a code
    platform::DestroyWindow(window);
    throw;
  }
  if (r != platform::kWaveOk) {
    platform::DestroyWindow(window);
    Fail("Failed to open waveform output device #" + std::to_string(r));
  }
  s.waveOut = std::move(device);
  s.callbackWindow = window;
  try {
    AllocateBlocks(s);
    PrepareBlocks(s);
  } catch (...) {
    s.waveOut.reset();
    s.callbackWindow = 0;
    platform::DestroyWindow(window);
    throw;
  }
}

void CloseWaveDevice(MixSession& s) {
  if (s.active != 1 || !s.waveOut) return;
  ResetDevicePosition(s);
  ReleaseDeviceQueue();
  FreeBlocks(s);
  s.waveOut.reset();
  platform::DestroyWindow(s.callbackWindow);
  s.callbackWindow = 0;
}

}  // namespace

// ---- the timeline ----

std::int32_t AddDelta(std::uint32_t deviceBytes, std::int32_t delta) {
  return WrapAdd(static_cast<std::int32_t>(deviceBytes), delta);
}
std::int32_t SubtractDelta(std::uint32_t deviceBytes, std::int32_t delta) {
  return WrapAdd(static_cast<std::int32_t>(deviceBytes), -delta);
}

std::int32_t GetCurrentPosition(MixSession& s, std::uint8_t fromDevice) {
  if (fromDevice == 1) {
    const std::uint32_t bytes = DeviceBytes(s);
    return s.adjustProc ? s.adjustProc(bytes, s.positionDelta) : static_cast<std::int32_t>(bytes);
  }
  const auto elapsed = static_cast<std::int32_t>(platform::TimeMs() - s.clockBase);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(elapsed) * s.format.avgBytesPerSec / 1000);
}

void SetCurrentPosition(MixSession& s, std::int32_t position) {
  const std::uint32_t bytes = DeviceBytes(s);
  const std::int64_t diff = static_cast<std::int64_t>(position) - static_cast<std::int64_t>(bytes);
  if (diff > 0) {
    s.positionDelta = static_cast<std::int32_t>(static_cast<std::uint32_t>(diff));
    s.adjustProc = &AddDelta;
  } else {
    s.positionDelta = static_cast<std::int32_t>(static_cast<std::uint32_t>(-diff));
    s.adjustProc = &SubtractDelta;
  }
  const std::int64_t ms = static_cast<std::int64_t>(position) * 1000 / std::max<std::uint32_t>(s.format.avgBytesPerSec, 1);
  s.clockBase = platform::TimeMs() - static_cast<std::uint32_t>(ms);
  s.mixPosition = position;
}

void ResetDevicePosition(MixSession& s) {
  const std::int32_t position = GetCurrentPosition(s, s.goodWavePos);
  if (s.waveOut) s.waveOut->Reset();
  SetCurrentPosition(s, position);
}

bool DeviceQueueEmpty() { return deviceQueueHead == nullptr; }

void RestartIfIdle(MixSession& s) {
  if (!DeviceQueueEmpty()) return;
  for (int c = 0; c < kChannelCount; ++c)
    if (!IsClosed(s, c) && s.channels[c]) return;
  SetCurrentPosition(s, 0);
}

// ---- mixing ----

OutputBlock* GetFreeBlock() {
  MixSession* s = currentSession;
  if (!s) return nullptr;
  const int count = std::min(s->blockCount, kOutputBlockCount);
  for (int i = 0; i < count; ++i) {
    OutputBlock* b = outputBlocks[i];
    if (!b || !b->available) continue;
    b->available = 0;
    b->header.data = b->data;
    b->header.length = static_cast<std::uint32_t>(s->blockLength);
    return b;
  }
  return nullptr;
}

bool MixBlock(OutputBlock* block, bool write) {
  if (!block || !currentSession) return false;
  MixSession& s = *currentSession;

  // One node a channel: the first that has not ended by the mix position.
  PlayNode* active[kChannelCount];
  int activeCount = 0;
  std::int64_t nextStart = kNoEnd;
  for (int c = 0; c < kChannelCount; ++c) {
    if (IsClosed(s, c)) continue;
    PlayNode* node = s.channels[c];
    while (node && node->end <= s.mixPosition) node = node->next;
    if (!node) continue;
    active[activeCount++] = node;
    nextStart = std::min<std::int64_t>(nextStart, node->start);
  }
  if (activeCount == 0) {
    // Nothing to play: no block is written and the device may run dry.
    if (write) block->available = 1;
    return false;
  }

  // Positions are 64-bit here so that a block near the top of the timeline
  // cannot overflow; they are compared with the nodes' 32-bit ones.
  std::uint8_t* out = block->data;
  std::int64_t remaining = s.blockLength;
  std::int64_t a = s.mixPosition;
  const std::uint8_t* sources[kChannelCount];
  while (remaining > 0) {
    if (a < nextStart) {
      const std::int64_t n = std::min(remaining, nextStart - a);
      std::fill_n(out, n, kSilence);
      out += n, a += n, remaining -= n;
      continue;
    }
    // A segment ends at the next start, end or loop boundary of any node, so
    // that within it every source is one straight run of bytes.
    std::int64_t segmentEnd = a + remaining;
    int count = 0;
    for (int i = 0; i < activeCount; ++i) {
      const PlayNode& node = *active[i];
      if (a < node.start) {
        segmentEnd = std::min<std::int64_t>(segmentEnd, node.start);
        continue;
      }
      segmentEnd = std::min<std::int64_t>(segmentEnd, node.end);
      std::int64_t offset = a - node.start;
      if (node.params.loops != 0 && node.length > 0) {
        offset %= node.length;
        segmentEnd = std::min(segmentEnd, a + node.length - offset);
      }
      sources[count++] = node.data + offset;
    }
    const std::int64_t n = segmentEnd - a;
    MixBytes(out, sources, count, static_cast<std::int32_t>(n));
    out += n, a += n, remaining -= n;

    // Nodes that ended move on to the next wave of their channel; a channel
    // with none left leaves the list.
    nextStart = kNoEnd;
    for (int i = 0; i < activeCount;) {
      PlayNode*& node = active[i];
      while (node && a >= node->end) node = node->next;
      if (!node) {
        node = active[--activeCount];
        continue;
      }
      nextStart = std::min<std::int64_t>(nextStart, node->start);
      ++i;
    }
  }
  s.mixPosition = WrapAdd(s.mixPosition, s.blockLength);

  if (write) {
    AppendToDeviceQueue(block);
    if (!s.waveOut || s.waveOut->Write(block->header) != platform::kWaveOk) {
      block->available = 1;
      UnlinkFromDeviceQueue(block);
      Fail("Failed to write block to device");
    }
  }
  return true;
}

// ---- the pump ----

void WriteNewOutput(MixSession& s) {
  // Starting from silence, the first blocks go to a paused device and start
  // together, so that a short first block cannot run dry before the next arrives.
  PausedForStart start(s, DeviceQueueEmpty());
  while (MixBlock(GetFreeBlock(), true)) {
  }
}

void WaveMixPump() {
  currentSession = deviceOwner;
  if (!deviceOwner) return;
  MixSession& s = *deviceOwner;
  for (OutputBlock* b = deviceQueueHead; b;) {
    if (b->header.flags.load() & platform::kBlockDone) {
      UnlinkFromDeviceQueue(b);
      b->available = 1;
      b = deviceQueueHead;
    } else {
      b = b->next;
    }
  }
  ReleasePlayedNodes(s);
  while (MixBlock(GetFreeBlock(), true)) {
  }
}

void ReleasePlayedNodes(MixSession& s) { ReleaseNodesEndedBy(s, GetCurrentPosition(s, 1)); }

std::intptr_t CallbackWindowProc(platform::WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
  if (msg == platform::kMsgWaveOutDone) {
    // The pump is the mixer too: its failures reach the loop as mixer errors.
    try {
      WaveMixPump();
    } catch (...) {
      RethrowAsMixerError();
    }
    return 0;
  }
  return platform::DefWindowProc(window, msg, wParam, lParam);
}

// ---- remixing ----

void ResetRemix(std::int32_t position, PlayNode*) {
  if (!currentSession) return;
  MixSession& s = *currentSession;
  // The device gives its blocks back before they are mixed again: a device with
  // a thread of its own may still be reading them. Nothing plays in between, so
  // the position read here is the one the rebuilt output continues from.
  ResetDevicePosition(s);
  s.mixPosition = position;
  ReleaseDeviceQueue();
  while (OutputBlock* b = GetFreeBlock()) {
    if (!MixBlock(b, false)) {
      b->available = 1;
      break;
    }
    AppendToDeviceQueue(b);
  }
  if (!s.waveOut) return;
  PausedForStart start(s, true);
  for (OutputBlock* b = deviceQueueHead; b; b = b->next) {
    if (s.waveOut->Write(b->header) != platform::kWaveOk) {
      // This block and the ones behind it never reached the device.
      ReleaseUnwrittenFrom(b);
      Fail("Failed to write block to device");
    }
  }
}

void DelayRemix(std::int32_t, PlayNode* node) {
  // The new wave waits for the output already mixed instead of cutting into it.
  // The node handed over is the last one the request placed; a request that also
  // placed held ones may have needed the remix for one of those, while this one
  // starts at or after the mixed output. It has nothing to wait for, and moving it
  // back would lay it over the wave before it on its channel.
  if (node && currentSession && WrapAdd(currentSession->mixPosition, -node->start) > 0) {
    const std::int32_t shift = WrapAdd(currentSession->mixPosition, -node->start);
    const std::int64_t bytes = static_cast<std::int64_t>(node->end) - node->start + 1;
    node->start = WrapAdd(node->start, shift);
    // An endless node stays endless; a finite one keeps its length as far as
    // the timeline reaches.
    if (node->end != kNoEnd) node->end = TimelineEnd(node->start, bytes);
  }
  WaveMixPump();
}

// ---- activation ----

void WaveMixActivate(HMixSession session, bool activate) try {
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
    // The timeline goes on where it stood, so that waves cut off by a
    // deactivation continue from there.
    SetCurrentPosition(s, s.mixPosition);
    while (MixBlock(GetFreeBlock(), true)) {
    }
    return;
  }
  if (s.active == 1) s.mixPosition = GetCurrentPosition(s, s.goodWavePos);
  CloseWaveDevice(s);
  s.active = 0;
  if (deviceOwner == &s) deviceOwner = nullptr;
} catch (...) {
  RethrowAsMixerError();
}

}  // namespace wavemix
