// Wave output devices: the device list, format queries, and an open device that
// plays blocks of PCM in the order they are written.
//
// A written block belongs to the device until it comes back: then the device sets
// kBlockDone in the block's flags (from its own thread if it has one) and posts
// kMsgWaveOutDone to the callback window given at open time.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/types.h"

namespace platform {

// PCM format, laid out as the 16-byte "fmt " chunk of a WAVE file.
#pragma pack(push, 1)
struct PcmFormat {
  std::uint16_t formatTag = 1;  // 1 = PCM
  std::uint16_t channels = 1;
  std::uint32_t samplesPerSec = 11025;
  std::uint32_t avgBytesPerSec = 11025;
  std::uint16_t blockAlign = 1;
  std::uint16_t bitsPerSample = 8;
};
#pragma pack(pop)
static_assert(sizeof(PcmFormat) == 16);

// Result codes of the wave output calls. 0 is success.
enum WaveResult : std::uint32_t {
  kWaveOk = 0,
  kWaveErrorGeneric = 1,
  kWaveErrorBadDeviceId = 2,
  kWaveErrorAllocated = 4,
  kWaveErrorInvalidHandle = 5,
  kWaveErrorNoDriver = 6,
  kWaveErrorNoMemory = 7,
  kWaveErrorInvalidParameter = 11,
  kWaveErrorBadFormat = 32,
  kWaveErrorStillPlaying = 33,
  kWaveErrorUnprepared = 34,
};

constexpr std::uint32_t kWaveCapsSync = 0x10;  // the device blocks while it plays

struct WaveOutCaps {
  std::string productName;   // at most 31 characters
  std::uint32_t support = 0;  // kWaveCapsSync and friends
};

// A block of samples handed to a device.
constexpr std::uint32_t kBlockDone = 0x01;
constexpr std::uint32_t kBlockPrepared = 0x02;
constexpr std::uint32_t kBlockInQueue = 0x10;
struct WaveBlock {
  std::uint8_t* data = nullptr;
  std::uint32_t length = 0;  // bytes to play
  std::atomic<std::uint32_t> flags{0};
  std::uintptr_t user = 0;   // the owner's own use
};

// The flag rules every device shares: prepared blocks may be written, a block in a
// device's queue may not be unprepared, and a written block is not done until it comes back.
inline std::uint32_t MarkPrepared(WaveBlock& block) {
  block.flags.fetch_or(kBlockPrepared);
  return kWaveOk;
}
inline std::uint32_t MarkUnprepared(WaveBlock& block) {
  if (block.flags.load() & kBlockInQueue) return kWaveErrorStillPlaying;
  block.flags.fetch_and(~kBlockPrepared);
  return kWaveOk;
}
inline void MarkQueued(WaveBlock& block) {
  block.flags.fetch_and(~kBlockDone);
  block.flags.fetch_or(kBlockInQueue);
}
inline void MarkReturned(WaveBlock& block) {
  block.flags.fetch_and(~kBlockInQueue);
  block.flags.fetch_or(kBlockDone);
}

// What the real devices play: 8-bit mono PCM at the mixer's three rates (each
// converts to its output's rate as it plays).
inline bool PlayableFormat(const PcmFormat& f) {
  return f.formatTag == 1 && f.channels == 1 && f.bitsPerSample == 8 &&
         (f.samplesPerSec == 11025 || f.samplesPerSec == 22050 || f.samplesPerSec == 44100);
}

// -1 selects the system's default output ("the mapper").
constexpr int kWaveMapper = -1;

class WaveOutDevice {
 public:
  virtual ~WaveOutDevice() = default;  // closing; the owner resets first
  virtual std::uint32_t Prepare(WaveBlock& block) = 0;
  virtual std::uint32_t Unprepare(WaveBlock& block) = 0;  // kWaveErrorStillPlaying while queued
  virtual std::uint32_t Write(WaveBlock& block) = 0;      // kWaveErrorUnprepared if not prepared
  virtual std::uint32_t Pause() = 0;
  virtual std::uint32_t Restart() = 0;
  // Stops, returns every held block (done flag set, one done message each) and
  // restarts the byte count at 0.
  virtual std::uint32_t Reset() = 0;
  // Bytes played since open or the last Reset.
  virtual std::uint32_t Position(std::uint32_t& bytes) = 0;
};

class WaveOutSystem {
 public:
  virtual ~WaveOutSystem() = default;
  virtual std::uint32_t DeviceCount() = 0;
  virtual std::uint32_t Caps(int deviceId, WaveOutCaps& caps) = 0;
  // Can this device play this format? kWaveOk or kWaveErrorBadFormat / kWaveErrorBadDeviceId.
  virtual std::uint32_t QueryFormat(int deviceId, const PcmFormat& format) = 0;
  virtual std::uint32_t Open(int deviceId, const PcmFormat& format, WindowHandle callbackWindow,
                             std::unique_ptr<WaveOutDevice>& device) = 0;
};

// The installed backend's wave output.
WaveOutSystem& WaveOut();

}  // namespace platform
