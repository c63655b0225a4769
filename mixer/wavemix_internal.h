// The mixer's unit-wide state and the routines its entry points share. Not for
// callers of the mixer; tests use it to look inside.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "mixer/mix_bytes.h"
#include "mixer/wavemix.h"

namespace wavemix {

// Error texts used by more than one file.
inline const char* const kOutOfMemoryText =
    "Unable to allocate memory for waveform data.  Try making more memory available by closing other applications.";
inline const char* const kInvalidSessionText = "Invalid Session handle";
inline const char* const kInvalidPointerText = "The given pointer was not valid";
inline const char* const kChannelNotOpenText = "The specified channel was not open";
inline const char* const kInvalidChannelText = "Invalid channel number";

[[noreturn]] void Fail(const std::string& message);
// For the catch clause of every entry point: rethrows what is being handled as
// the mixer's own error, so that callers only ever see EWaveMixError. A failed
// allocation (also a container asked to grow past its limit) becomes the
// out-of-memory text; any other standard exception keeps its text.
[[noreturn]] void RethrowAsMixerError();

// Positions are 32-bit and a long session's timeline wraps; do the sums in
// unsigned arithmetic so that wrapping is defined.
inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The end of a node that starts at `start` and sounds `bytes` bytes (one byte
// short of them: the node sounds on [start, end)), worked out in 64 bits. An end
// past the top of the timeline becomes its last position, kNoEnd - 1: the node
// then sounds for as long as the timeline can place it (at 44100 bytes a second
// over thirteen hours from 0), where a wrapped end would fall before its start
// and the node would not sound at all. Refusing such a request instead would
// silence it too, since the game ignores the errors of its play requests. (What
// comes after the top is another matter: a session that sounds without a pause
// until its timeline wraps is not provided for.)
inline std::int32_t TimelineEnd(std::int64_t start, std::int64_t bytes) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(start + bytes - 1, kNoEnd - 1));
}

// --- sessions and waves alive now (handles are checked against these, never
// by reading through them) ---
bool IsLiveSession(const MixSession* session);
bool IsLiveWave(const MixWave* wave);
void RegisterWave(MixWave* wave);
void UnregisterWave(MixWave* wave);
// Unregisters a wave and releases it with its samples: the one place a loaded
// wave is deleted.
void DestroyWave(MixWave* wave);
// The session behind a handle, or "Invalid Session handle".
MixSession* CheckSession(HMixSession session);
// How many are alive now, for checks that nothing is left behind.
std::size_t LiveSessionCount();
std::size_t LiveWaveCount();

// The session that internal routines work on; set by most entry points.
extern MixSession* currentSession;

inline bool IsClosed(const MixSession& s, int channel) { return s.channels[channel] == ChannelClosed(); }

// --- play-node pool, shared by every session ---
void InitPlayNodes();
PlayNode* TakePlayNode();
void ReturnPlayNode(PlayNode* node);
int FreePlayNodeCount();

// Removes finished nodes from the channel heads (those whose end is at or before
// the device's position) and tells their notify windows.
void ReleasePlayedNodes(MixSession& s);
void ReleaseNodesEndedBy(MixSession& s, std::int32_t position);

// --- output engine ---
extern MixSession* deviceOwner;
constexpr const char* kCallbackClassName = "WavMix32";
std::intptr_t CallbackWindowProc(platform::WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                                 std::intptr_t lParam);

// Output blocks: six are made when a device opens, whatever the session's block
// count; the first blockCount of them take turns.
constexpr int kOutputBlockCount = 6;
constexpr int kOutputBlockBytes = 4096;  // the longest block a session may use
constexpr std::uint8_t kSilence = 128;
struct OutputBlock {
  platform::WaveBlock header;  // data points at `data`, length is the session's blockLength
  std::uint8_t available = 1;  // 1: free for mixing; 0: being mixed or queued at the device
  OutputBlock* next = nullptr; // the next block of the device queue
  alignas(16) std::uint8_t data[kOutputBlockBytes];
};
// The blocks of the open device (null while none is open), and the device queue:
// the blocks handed to the device and not yet taken back, in writing order.
extern OutputBlock* outputBlocks[kOutputBlockCount];
extern OutputBlock* deviceQueueHead;
bool DeviceQueueEmpty();

// The timeline (positions in output bytes).
std::int32_t GetCurrentPosition(MixSession& s, std::uint8_t fromDevice);
void SetCurrentPosition(MixSession& s, std::int32_t position);
void ResetDevicePosition(MixSession& s);
void RestartIfIdle(MixSession& s);
std::int32_t AddDelta(std::uint32_t deviceBytes, std::int32_t delta);
std::int32_t SubtractDelta(std::uint32_t deviceBytes, std::int32_t delta);

// Mixes the current session's channels into `block` from mixPosition on and
// advances mixPosition by a block. False (and the block, with `write`, free
// again) when there is no block or nothing sounds at or after mixPosition.
// With `write` the block goes to the device.
bool MixBlock(OutputBlock* block, bool write);
// The first free block among the session's blockCount, taken; or null.
OutputBlock* GetFreeBlock();

// Fills and writes blocks after a play request (pausing the device around a cold start).
void WriteNewOutput(MixSession& s);
void WaveMixPump();
void ResetRemix(std::int32_t position, PlayNode* node);
void DelayRemix(std::int32_t position, PlayNode* node);

}  // namespace wavemix
