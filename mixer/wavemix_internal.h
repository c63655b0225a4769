// The mixer's unit-wide state and the routines its entry points share. Not for
// callers of the mixer; tests use it to look inside.
#pragma once
#include <cstdint>
#include <string>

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

// Positions are 32-bit and a long session's timeline wraps; do the sums in
// unsigned arithmetic so that wrapping is defined.
inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// --- sessions and waves alive now (handles are checked against these, never
// by reading through them) ---
bool IsLiveSession(const MixSession* session);
bool IsLiveWave(const MixWave* wave);
void RegisterWave(MixWave* wave);
void UnregisterWave(MixWave* wave);
// The session behind a handle, or "Invalid Session handle".
MixSession* CheckSession(HMixSession session);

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
std::int32_t GetCurrentPosition(MixSession& s, std::uint8_t fromDevice);
void SetCurrentPosition(MixSession& s, std::int32_t position);
void RestartIfIdle(MixSession& s);
bool DeviceQueueEmpty();
// Fills and writes blocks after a play request (pausing the device around a cold start).
void WriteNewOutput(MixSession& s);
void WaveMixPump();
void ResetRemix(std::int32_t position, PlayNode* node);
void DelayRemix(std::int32_t position, PlayNode* node);
std::int32_t AddDelta(std::uint32_t deviceBytes, std::int32_t delta);
std::int32_t SubtractDelta(std::uint32_t deviceBytes, std::int32_t delta);

}  // namespace wavemix
