#include "platform/sdl/sdl_wave_out.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "platform/pcm_rate_converter.h"
#include "platform/sdl/audio_output.h"
#include "platform/window.h"

namespace platform {
namespace {
constexpr std::uint32_t kDeliveryPollMs = 5;
}  // namespace

// An open wave device: a source of the shared output. The members below the
// lock line are shared with the audio thread and touched only under the
// output's lock.
class SdlWaveDevice final : public PolledWaveDevice, public AudioSource {
 public:
  SdlWaveDevice(SdlWaveOut& system, WindowHandle callbackWindow, const PcmFormat& format)
      : system_(system),
        output_(system.output_),
        window_(callbackWindow),
        bytesPerSecond_(std::max<std::uint32_t>(format.avgBytesPerSec, 1)),
        pulledAheadMs_(static_cast<std::uint32_t>(2 * 1000 * system.output_.BufferFrames() / system.output_.Rate() + 5)),
        converter_(format.samplesPerSec, static_cast<std::uint32_t>(system.output_.Rate())) {}

  bool Open(const std::string& name) {
    if (!output_.Attach(*this, name)) return false;
    system_.Opened(*this);
    return true;
  }

  ~SdlWaveDevice() override {
    output_.Detach(*this);  // from here on the audio thread never sees this device
    system_.Closed(*this);
  }

  std::uint32_t Prepare(WaveBlock& block) override { return MarkPrepared(block); }
  std::uint32_t Unprepare(WaveBlock& block) override { return MarkUnprepared(block); }

  std::uint32_t Write(WaveBlock& block) override {
    if (!(block.flags.load() & kBlockPrepared)) return kWaveErrorUnprepared;
    std::lock_guard lock(output_.Lock());
    if (count_ == queue_.size()) return kWaveErrorNoMemory;
    MarkQueued(block);
    queue_[(head_ + count_) % queue_.size()] = &block;
    if (count_++ == 0) headLeft_.store(block.length, std::memory_order_relaxed);
    held_.store(count_, std::memory_order_relaxed);
    return kWaveOk;
  }

  std::uint32_t Pause() override {
    std::lock_guard lock(output_.Lock());
    paused_ = true;
    return kWaveOk;
  }

  std::uint32_t Restart() override {
    std::lock_guard lock(output_.Lock());
    paused_ = false;
    return kWaveOk;
  }

  std::uint32_t Reset() override {
    {
      std::lock_guard lock(output_.Lock());
      while (count_ > 0) ReturnHead();
      offset_ = 0;
      position_ = 0;
      paused_ = false;
      converter_.Clear();
    }
    DeliverFinished();  // every held block is back now, as the caller expects
    return kWaveOk;
  }

  std::uint32_t Position(std::uint32_t& bytes) override {
    std::lock_guard lock(output_.Lock());
    bytes = position_;
    return kWaveOk;
  }

  // Audio thread, lock held.
  void AddTo(float* stereo, int frames) override {
    // An idle device adds silence: skip the arithmetic (most of a session is idle).
    if (count_ == 0 && converter_.Quiet()) return;
    converter_.AddTo(stereo, frames, [this] { return NextSample(); });
    headLeft_.store(count_ > 0 ? queue_[head_]->length - offset_ : 0, std::memory_order_relaxed);
  }

  // GUI thread: the done messages of the blocks that came back, in order.
  void DeliverFinished() override {
    std::size_t at = finishedRead_.load(std::memory_order_relaxed);
    const std::size_t end = finishedWrite_.load(std::memory_order_acquire);
    for (; at != end; ++at) {
      WaveBlock* block = finished_[at % finished_.size()];
      PostMessage(window_, kMsgWaveOutDone, reinterpret_cast<std::uintptr_t>(this),
                  reinterpret_cast<std::intptr_t>(block));
    }
    finishedRead_.store(at, std::memory_order_release);
  }

  // A held block is looked for every few milliseconds from shortly before it can
  // have played out, so that its message is posted within about 5 ms.
  std::optional<std::uint32_t> NextDeliveryMs() const override {
    if (finishedRead_.load(std::memory_order_relaxed) != finishedWrite_.load(std::memory_order_acquire)) return 0;
    if (held_.load(std::memory_order_relaxed) == 0) return std::nullopt;
    // The audio thread takes samples up to a couple of its buffers before they
    // are heard; the head block cannot come back sooner than that ahead of its end.
    const std::uint32_t leftMs = headLeft_.load(std::memory_order_relaxed) * 1000 / bytesPerSecond_;
    const std::uint32_t earliest = leftMs > pulledAheadMs_ ? leftMs - pulledAheadMs_ : 0;
    return std::max(earliest, kDeliveryPollMs);
  }

 private:
  // The next byte of the head block as a level; silence, without moving the
  // position, when paused or when nothing is queued.
  float NextSample() {
    while (count_ > 0 && queue_[head_]->length == 0) ReturnHead();
    if (paused_ || count_ == 0) return 0.0f;
    const WaveBlock& block = *queue_[head_];
    const std::uint8_t sample = block.data[offset_];
    ++position_;
    if (++offset_ == block.length) {
      offset_ = 0;
      ReturnHead();
    }
    return PcmRateConverter::Level(sample);
  }

  // The head block comes back: its done flag, then its place in the finished
  // list for the GUI thread. Lock held (by the audio thread or the GUI thread).
  void ReturnHead() {
    WaveBlock* block = queue_[head_];
    head_ = (head_ + 1) % queue_.size();
    --count_;
    held_.store(count_, std::memory_order_relaxed);
    MarkReturned(*block);
    const std::size_t write = finishedWrite_.load(std::memory_order_relaxed);
    // A full list means the GUI thread has not looked for a long while; the
    // block's done flag is set all the same, and the owner's pump goes by the
    // flags, so the messages still queued wake it.
    if (write - finishedRead_.load(std::memory_order_acquire) == finished_.size()) return;
    finished_[write % finished_.size()] = block;
    finishedWrite_.store(write + 1, std::memory_order_release);
  }

  SdlWaveOut& system_;
  AudioOutput& output_;
  const WindowHandle window_;
  // Blocks that came back and whose messages are still to be posted: written by
  // whoever holds the lock, read by the GUI thread alone.
  std::array<WaveBlock*, 256> finished_{};
  std::atomic<std::size_t> finishedWrite_{0}, finishedRead_{0};
  std::atomic<std::size_t> held_{0};  // count_, readable without the lock
  std::atomic<std::uint32_t> headLeft_{0};  // bytes of the head block still to play, as of the last mix
  const std::uint32_t bytesPerSecond_;
  const std::uint32_t pulledAheadMs_;
  // ---- shared with the audio thread, under the output's lock ----
  PcmRateConverter converter_;
  std::array<WaveBlock*, 32> queue_{};
  std::size_t head_ = 0, count_ = 0;
  std::uint32_t offset_ = 0;    // bytes of the head block already played
  std::uint32_t position_ = 0;  // bytes played since open or the last reset
  bool paused_ = false;
};

std::string CutProductName(const std::string& name) {
  constexpr std::size_t kMax = 31;
  if (name.size() <= kMax) return name;
  std::size_t cut = kMax;
  // Step back over continuation bytes (10xxxxxx) to the start of a character.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

SdlWaveOut::SdlWaveOut(AudioOutput& output) : output_(output) {}
SdlWaveOut::~SdlWaveOut() = default;

std::uint32_t SdlWaveOut::DeviceCount() { return static_cast<std::uint32_t>(output_.DeviceNames().size()); }

std::uint32_t SdlWaveOut::Caps(int deviceId, WaveOutCaps& caps) {
  const std::vector<std::string> names = output_.DeviceNames();
  if (deviceId == kWaveMapper) deviceId = 0;
  if (deviceId < 0 || deviceId >= static_cast<int>(names.size())) return kWaveErrorBadDeviceId;
  caps.productName = CutProductName(names[static_cast<std::size_t>(deviceId)]);
  caps.support = 0;  // played from the audio thread: never synchronous
  return kWaveOk;
}

std::uint32_t SdlWaveOut::QueryFormat(int deviceId, const PcmFormat& format) {
  const std::uint32_t count = DeviceCount();
  if (count == 0 || deviceId < kWaveMapper || deviceId >= static_cast<int>(count)) return kWaveErrorBadDeviceId;
  return PlayableFormat(format) ? kWaveOk : kWaveErrorBadFormat;
}

std::uint32_t SdlWaveOut::Open(int deviceId, const PcmFormat& format, WindowHandle callbackWindow,
                               std::unique_ptr<WaveOutDevice>& device) {
  lastOpenError_.clear();
  if (const std::uint32_t r = QueryFormat(deviceId, format); r != kWaveOk) {
    if (r == kWaveErrorBadDeviceId && DeviceCount() == 0)
      lastOpenError_ = output_.LastError().empty() ? "no audio output device was found" : output_.LastError();
    return r;
  }
  // Device 0 and the mapper are the default output; SDL opens it for an empty name.
  std::string name;
  if (deviceId > 0) name = output_.DeviceNames()[static_cast<std::size_t>(deviceId)];
  auto opened = std::make_unique<SdlWaveDevice>(*this, callbackWindow, format);
  if (!opened->Open(name)) {
    lastOpenError_ = output_.LastError();
    return kWaveErrorAllocated;
  }
  device = std::move(opened);
  return kWaveOk;
}

}  // namespace platform
