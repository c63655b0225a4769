/*
 * Simulates wave output devices on the virtual clock. Each open VirtualWaveDevice registers with
 * the VirtualWaveOut that opened it and owns a Recording, which the system keeps after the device
 * closes. No time passes inside a call: every device method first calls CatchUp, which fills the
 * recording with block bytes or silence up to the present and returns finished blocks with a done
 * message. As a virtual-time actor, the system reports the earliest block end among its open
 * devices and makes every device catch up when the backend reaches it.
 */
#include "platform/headless/virtual_wave_out.h"

#include <algorithm>
#include <array>

#include "platform/trace.h"
#include "platform/window.h"

namespace platform {

// One open virtual device. Everything runs on the GUI thread: the virtual clock
// only moves when the program sleeps or waits, and the backend then calls ActAt.
class VirtualWaveDevice final : public WaveOutDevice {
 public:
  // The byte rate is at least 1, so MsOfByte never divides by zero. The device enters the system's
  // open list, and its recording the system's recordings, at the virtual moment it opens.
  VirtualWaveDevice(VirtualWaveOut& system, const VirtualWaveOut::DeviceConfig& config, const PcmFormat& format,
                    WindowHandle callbackWindow)
      : system_(system),
        config_(config),
        window_(callbackWindow),
        rate_(std::max<std::uint32_t>(format.avgBytesPerSec, 1)),
        openedAt_(system.now_()),
        recording_(std::make_shared<VirtualWaveOut::Recording>()) {
    recording_->rate = rate_;
    recording_->openedAtMs = openedAt_;
    system_.recordings_.push_back(recording_);
    system_.open_.push_back(this);
  }

  ~VirtualWaveDevice() override {
    // Plays up to the moment of closing, then records a silence that is still running, so the
    // recording's gaps end where its stream ends.
    CatchUp(system_.now_());
    if (silentSince_ && sounded_) CloseGap(system_.now_());
    recording_->open = false;
    // Blocks still held are simply forgotten: the owner resets before closing.
    std::erase(system_.open_, this);
  }

  std::uint32_t Prepare(WaveBlock& block) override {
    // The counter is shared by every device and advances on each call, so failingPrepare 2 fails
    // only the system's third Prepare; -1 never matches.
    if (system_.prepares_++ == config_.failingPrepare) return kWaveErrorNoMemory;
    return MarkPrepared(block);
  }

  std::uint32_t Unprepare(WaveBlock& block) override {
    return MarkUnprepared(block);
  }

  std::uint32_t Write(WaveBlock& block) override {
    const std::uint64_t now = system_.now_();
    // Catching up before queuing keeps the new block out of time that has already passed; the
    // bytes due up to now are silence or older blocks.
    CatchUp(now);
    if (system_.writes_++ == config_.failingWrite) return kWaveErrorGeneric;
    if (!(block.flags.load() & kBlockPrepared)) return kWaveErrorUnprepared;
    // The ring holds 32 blocks, so a 33rd Write before any block comes back is refused.
    if (count_ == queue_.size()) return kWaveErrorNoMemory;
    MarkQueued(block);
    queue_[(head_ + count_) % queue_.size()] = &block;
    ++count_;
    if (!paused_) StartSounding(now);
    return kWaveOk;
  }

  std::uint32_t Pause() override {
    const std::uint64_t now = system_.now_();
    CatchUp(now);
    if (!paused_) {
      paused_ = true;
      // A device with nothing queued is already silent or has never sounded, so only one holding
      // blocks starts a paused gap.
      if (count_ > 0) GoSilent(now, Silence::kPaused);
    }
    return kWaveOk;
  }

  std::uint32_t Restart() override {
    const std::uint64_t now = system_.now_();
    CatchUp(now);
    paused_ = false;
    if (count_ > 0) StartSounding(now);
    return kWaveOk;
  }

  std::uint32_t Reset() override {
    const std::uint64_t now = system_.now_();
    CatchUp(now);
    while (count_ > 0) ReturnHead();
    offset_ = 0;
    position_ = 0;
    paused_ = false;
    GoSilent(now, Silence::kReset);
    return kWaveOk;
  }

  std::uint32_t Position(std::uint32_t& bytes) override {
    CatchUp(system_.now_());
    bytes = position_;
    return kWaveOk;
  }

  // When the block being played ends, if one is being played.
  std::optional<std::uint64_t> NextBlockEnd() const {
    if (paused_ || count_ == 0) return std::nullopt;
    // The stream holds one byte for each byte-time so far, so its size plus what is left of the
    // head block is the byte at which that block ends.
    const std::uint64_t endByte = recording_->stream.size() + (queue_[head_]->length - offset_);
    return MsOfByte(endByte);
  }

  // Plays (or stays silent) up to `now`.
  void CatchUp(std::uint64_t now) {
    // Each pass either plays part of the head block or, when paused or empty, pads with silence up
    // to the target; silence never moves position_.
    const std::uint64_t target = ByteAt(now);
    std::vector<std::uint8_t>& stream = recording_->stream;
    while (stream.size() < target) {
      if (paused_ || count_ == 0) {
        stream.resize(target, kSilence);
        break;
      }
      WaveBlock& block = *queue_[head_];
      const std::uint64_t left = block.length - offset_;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, target - stream.size()));
      stream.insert(stream.end(), block.data + offset_, block.data + offset_ + n);
      offset_ += static_cast<std::uint32_t>(n);
      position_ += static_cast<std::uint32_t>(n);
      if (offset_ == block.length) {
        offset_ = 0;
        ReturnHead();
        // The silence starts at the moment the last byte was taken, not at now. A block whose last
        // byte falls at 1500 leaves a gap from 1500 even when the catch-up happens at 2000.
        if (count_ == 0) GoSilent(MsOfByte(stream.size()), Silence::kDry);
      }
    }
  }

 private:
  static constexpr std::uint8_t kSilence = 128;

  // At 22050 bytes a second, opened at 1000: ByteAt(1500) is 11025. MsOfByte(11025) rounds
  // 11025000 / 22050 up to 500, giving 1500 again, and the rounding up makes ByteAt of its result
  // reach the byte.
  std::uint64_t ByteAt(std::uint64_t ms) const { return (ms - openedAt_) * rate_ / 1000; }
  // The first moment at which byte `b` has been played.
  std::uint64_t MsOfByte(std::uint64_t b) const { return openedAt_ + (b * 1000 + rate_ - 1) / rate_; }

  // The head block comes back: done flag, then its message.
  void ReturnHead() {
    WaveBlock* block = queue_[head_];
    head_ = (head_ + 1) % queue_.size();
    --count_;
    MarkReturned(*block);
    PostMessage(window_, kMsgWaveOutDone, reinterpret_cast<std::uintptr_t>(this), reinterpret_cast<std::intptr_t>(block));
  }

  // Why a device that has sounded is silent. Only running dry is worth a trace
  // line; a pause or a reset is the owner's own doing and usually lasts no time.
  enum class Silence { kDry, kPaused, kReset };

  void GoSilent(std::uint64_t at, Silence why) {
    // Silence before the first sound, or silence already under way, starts no new gap, and the
    // first reason given stays.
    if (silentSince_ || !sounded_) return;
    silentSince_ = at;
    silentAtByte_ = recording_->stream.size();
    silence_ = why;
    if (why == Silence::kDry) trace::Event("wave_out").Str("state", "dry");
  }

  void StartSounding(std::uint64_t now) {
    // Ignored while sounding. The trace marks the first sound and each return after running dry,
    // but not a resume after a pause or a reset.
    if (sounded_ && !silentSince_) return;
    if (!sounded_ || silence_ == Silence::kDry) trace::Event("wave_out").Str("state", "play");
    if (sounded_) CloseGap(now);
    sounded_ = true;
    silentSince_.reset();
  }

  void CloseGap(std::uint64_t now) {
    // A silence of zero bytes, such as a pause restarted at the same byte, leaves no gap.
    const std::size_t bytes = recording_->stream.size() - silentAtByte_;
    if (bytes > 0) recording_->gaps.push_back({*silentSince_, now, silentAtByte_, bytes, silence_ == Silence::kPaused});
  }

  VirtualWaveOut& system_;
  const VirtualWaveOut::DeviceConfig config_;
  const WindowHandle window_;
  const std::uint32_t rate_;
  const std::uint64_t openedAt_;
  std::shared_ptr<VirtualWaveOut::Recording> recording_;

  std::array<WaveBlock*, 32> queue_{};  // written and not yet returned, in order
  std::size_t head_ = 0, count_ = 0;
  std::uint32_t offset_ = 0;    // bytes of the head block already played
  std::uint32_t position_ = 0;  // bytes played since open or the last reset
  bool paused_ = false;
  bool sounded_ = false;                     // it has played something
  std::optional<std::uint64_t> silentSince_;  // since when it has been silent after sounding
  std::size_t silentAtByte_ = 0;
  Silence silence_ = Silence::kDry;
};

VirtualWaveOut::VirtualWaveOut(Config config, std::function<std::uint64_t()> now)
    : config_(std::move(config)), now_(std::move(now)) {}

VirtualWaveOut::~VirtualWaveOut() = default;

std::uint32_t VirtualWaveOut::DeviceCount() { return static_cast<std::uint32_t>(config_.devices.size()); }

std::uint32_t VirtualWaveOut::Caps(int deviceId, WaveOutCaps& caps) {
  // The wave mapper stands for device 0. An id outside the configured list is refused, and so is
  // every id when no device is configured.
  if (config_.devices.empty()) return kWaveErrorBadDeviceId;
  if (deviceId == kWaveMapper) deviceId = 0;
  if (deviceId < 0 || deviceId >= static_cast<int>(config_.devices.size())) return kWaveErrorBadDeviceId;
  const DeviceConfig& d = config_.devices[static_cast<std::size_t>(deviceId)];
  if (d.capsFail) return kWaveErrorGeneric;
  caps.productName = d.name.substr(0, 31);
  caps.support = d.synchronous ? kWaveCapsSync : 0;
  return kWaveOk;
}

std::uint32_t VirtualWaveOut::QueryFormat(int deviceId, const PcmFormat& format) {
  if (config_.devices.empty()) return kWaveErrorBadDeviceId;
  if (deviceId == kWaveMapper) deviceId = 0;
  if (deviceId < 0 || deviceId >= static_cast<int>(config_.devices.size())) return kWaveErrorBadDeviceId;
  const DeviceConfig& d = config_.devices[static_cast<std::size_t>(deviceId)];
  // Only the sample rate is checked against the refused rates; every other part of the format is
  // accepted.
  if (std::find(d.refusedRates.begin(), d.refusedRates.end(), format.samplesPerSec) != d.refusedRates.end())
    return kWaveErrorBadFormat;
  return kWaveOk;
}

std::uint32_t VirtualWaveOut::Open(int deviceId, const PcmFormat& format, WindowHandle callbackWindow,
                                   std::unique_ptr<WaveOutDevice>& device) {
  // QueryFormat has already checked the id, so the index below is in range.
  if (const std::uint32_t r = QueryFormat(deviceId, format); r != kWaveOk) return r;
  const DeviceConfig& d = config_.devices[static_cast<std::size_t>(deviceId == kWaveMapper ? 0 : deviceId)];
  if (d.openError != kWaveOk) return d.openError;
  device = std::make_unique<VirtualWaveDevice>(*this, d, format, callbackWindow);
  return kWaveOk;
}

std::optional<std::uint64_t> VirtualWaveOut::NextActionTime() {
  std::optional<std::uint64_t> next;
  for (VirtualWaveDevice* d : open_)
    if (auto t = d->NextBlockEnd(); t && (!next || *t < *next)) next = t;
  return next;
}

void VirtualWaveOut::ActAt(std::uint64_t now) {
  // Walks a copy of the open list, so the loop does not depend on the list staying unchanged while
  // devices catch up and post messages.
  for (VirtualWaveDevice* d : std::vector<VirtualWaveDevice*>(open_)) d->CatchUp(now);
}

const std::vector<std::shared_ptr<VirtualWaveOut::Recording>>& VirtualWaveOut::Recordings() {
  const std::uint64_t now = now_();
  for (VirtualWaveDevice* d : open_) d->CatchUp(now);
  return recordings_;
}

}  // namespace platform
