// The wave mixer: one session that owns a wave output device, eight channels
// whose queues place loaded waves on a byte timeline, and the loader that turns
// WAVE files into the session's 8-bit mono format. Every failure throws
// EWaveMixError with a fixed English text; no entry point returns an error code.
//
// Handles are the addresses of the records below. A handle that does not name a
// live record (null, closed, freed) is refused before anything is read through it.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/types.h"
#include "platform/wave_out.h"

namespace wavemix {

class EWaveMixError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MixSession;
struct MixWave;
struct PlayNode;
using HMixSession = MixSession*;

// Play flags (MixPlayParams::flags). 0 queues the wave behind its channel's queue.
constexpr std::uint32_t mixClearQueue = 1;    // the wave replaces everything queued on the channel
constexpr std::uint32_t mixLruChannel = 2;    // the mixer picks the least recently used channel
constexpr std::uint32_t mixHighPriority = 4;  // start now, even inside output already mixed
constexpr std::uint32_t mixWait = 8;          // hold until the next request without this flag

// WaveMixOpenChannel flags.
constexpr int mixOpenOne = 0;    // the given channel
constexpr int mixOpenAll = 1;    // all eight
constexpr int mixOpenCount = 2;  // channels 0..N-1, the channel argument being N
// WaveMixFlushChannel / WaveMixCloseChannel flags (they combine).
constexpr int mixFlushAll = 1;  // all eight channels; the channel argument is ignored
constexpr int mixNoRemix = 2;   // leave output already mixed alone

constexpr int kChannelCount = 8;
constexpr std::uint16_t kLoopForever = 0xFFFF;
constexpr std::int32_t kNoEnd = 0x7FFFFFFF;  // timeline position meaning "never"
constexpr std::uint16_t kSessionMagic = 0x5432;
constexpr int kPlayNodeCount = 100;

// What a caller hands to WaveMixPlay. The handles are pointer-sized; `size` is
// the record's real size (the mixer does not look at it).
struct MixPlayParams {
  MixPlayParams() = default;
  MixPlayParams(HMixSession session, std::int32_t channel, MixWave* wave, std::uint32_t flags = 0,
                std::uint16_t loops = 0, platform::WindowHandle notifyWindow = 0)
      : session(session), channel(channel), wave(wave), notifyWindow(notifyWindow), flags(flags), loops(loops) {}

  std::uint16_t size = sizeof(MixPlayParams);
  HMixSession session = nullptr;
  std::int32_t channel = 0;  // with mixLruChannel, the chosen channel is written back here
  MixWave* wave = nullptr;
  platform::WindowHandle notifyWindow = 0;  // told with kMsgWaveOutDone when the wave has sounded
  std::uint32_t flags = 0;
  std::uint16_t loops = 0;  // extra repetitions; kLoopForever repeats until flushed
};

// A loaded wave. `format` is the file's own format; the samples in `header` are
// already 8-bit mono at the session's rate.
struct MixWave {
  platform::PcmFormat format;
  platform::WaveBlock header;  // data = samples, length = their count
  char name[16] = {};          // the first 15 characters of the name it was opened by
};

// One queued or pending play request.
struct PlayNode {
  PlayNode* next = nullptr;
  MixPlayParams params;  // the caller's record; `channel` is the channel actually used
  MixWave* wave = nullptr;
  std::int32_t length = 0;  // bytes of converted samples
  std::int32_t start = 0;   // timeline position of the first byte
  std::int32_t end = 0;     // sounds on [start, end); kNoEnd for endless waves
  const std::uint8_t* data = nullptr;
};

using RemixProc = void (*)(std::int32_t position, PlayNode* node);
using AdjustProc = std::int32_t (*)(std::uint32_t deviceBytes, std::int32_t delta);

// All state of one output device. Created zero-filled by WaveMixInit.
struct MixSession {
  std::uint16_t magic1 = 0;
  platform::WindowHandle callbackWindow = 0;
  std::unique_ptr<platform::WaveOutDevice> waveOut;
  std::uint8_t active = 0;
  std::int32_t deviceId = 0;  // platform::kWaveMapper for the system's default output
  char deviceName[32] = {};   // also the name of the device's settings section
  PlayNode* channels[kChannelCount] = {};  // ChannelClosed(), nullptr (open, idle) or the queue head
  std::int32_t openChannelCount = 0;
  std::int32_t channelStamp[kChannelCount] = {};
  std::int32_t playCounter = 0;
  platform::PcmFormat format;
  std::int32_t blockLength = 0;
  std::int32_t blockCount = 0;
  std::int32_t mixPosition = 0;
  std::uint32_t clockBase = 0;
  std::uint8_t goodWavePos = 0;  // 1: positions come from the device, else from the clock
  std::int32_t positionDelta = 0;
  RemixProc remixProc = nullptr;
  AdjustProc adjustProc = nullptr;
  PlayNode* pendingTail = nullptr;  // circular list of mixWait requests; tail->next is the head
  std::uint16_t magic2 = 0;
};

// The marker a closed channel's slot holds.
PlayNode* ChannelClosed();

// What a session runs with, as WAVEMIX.INI and the device resolved it.
struct MixSettings {
  std::int32_t deviceId = 0;        // platform::kWaveMapper for the system's default output
  std::string deviceName;           // also the name of the device's settings section
  std::uint32_t samplesPerSec = 0;  // 11025, 22050 or 44100; always 8-bit mono
  std::int32_t blockLength = 0;     // bytes an output block
  std::int32_t blockCount = 0;      // output blocks that take turns
  bool positionFromDevice = false;  // GoodWavePos=1: the play position comes from the device
  bool delayRemix = false;          // Remix=2: new waves wait behind output already mixed
};

// Session (creation reads WAVEMIX.INI from the configuration directory). A
// non-zero `samplesPerSec` (11025, 22050 or 44100) takes the place of the rate
// the settings give, and a block length the settings leave open follows it.
HMixSession WaveMixInit(std::uint32_t samplesPerSec = 0);
MixSettings WaveMixGetSettings(HMixSession session);
// Whether anything of the session is still to be heard: a wave waiting or
// sounding on an open channel beyond what has been mixed, or mixed output that
// the device has not given back.
bool WaveMixSounding(HMixSession session);
void WaveMixCloseSession(HMixSession session);
void WaveMixActivate(HMixSession session, bool activate);

// Channels and play requests.
void WaveMixOpenChannel(HMixSession session, int channel, int flags);
void WaveMixFlushChannel(HMixSession session, int channel, int flags);
void WaveMixCloseChannel(HMixSession session, int channel, int flags);
void WaveMixPlay(MixPlayParams* params);

// Waves. A wave outlives sessions; only WaveMixFreeWave releases it.
MixWave* WaveMixOpenWave(HMixSession session, const char* fileName);
void WaveMixFreeWave(HMixSession session, MixWave* wave);
// Whether `wave` was loaded and is not freed yet, as IsWindow tells of a window
// handle: for checks of who releases what, never needed to use a wave.
bool WaveMixIsWave(const MixWave* wave);
// Whether a channel queue or a held request of the session still holds the wave.
// A wave leaves its queue once the device has played it to its end; from then on
// freeing it cuts nothing off (mixed output is a copy).
bool WaveMixWaveInUse(HMixSession session, const MixWave* wave);

}  // namespace wavemix
