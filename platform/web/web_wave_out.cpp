/*
 * Sends wave blocks to the page's Web Audio through a page-side device number and keeps every
 * written block in a first-in, first-out queue. The page counts the blocks it has finished, and
 * each time the loop goes round DeliverFinished takes that many from the front of the queue. Each
 * one is marked returned and a done message is posted to the callback window. WebWaveOut offers
 * the wave mapper or device 0, checks the format, and opens the page device at the format's sample
 * rate. Each device calls Opened when it is built and Closed when it is destroyed. Pause, restart,
 * reset and position go straight to the page.
 */
#include "platform/web/web_wave_out.h"

#include <algorithm>
#include <deque>

#include "platform/web/web_page.h"
#include "platform/window.h"

namespace platform {

class WebWaveDevice final : public PolledWaveDevice {
 public:
  WebWaveDevice(WebWaveOut& system, WindowHandle window, int page) : system_(system), window_(window), page_(page) {
    system_.Opened(*this);
  }
  ~WebWaveDevice() override {
    orvan_audio_close(page_);
    system_.Closed(*this);
  }

  std::uint32_t Prepare(WaveBlock& block) override { return MarkPrepared(block); }
  std::uint32_t Unprepare(WaveBlock& block) override { return MarkUnprepared(block); }

  std::uint32_t Write(WaveBlock& block) override {
    // An unprepared block is refused before anything reaches the page.
    if (!(block.flags.load() & kBlockPrepared)) return kWaveErrorUnprepared;
    MarkQueued(block);
    // The page finishes blocks in the order they were written, so the front of held_ is always the
    // next block to finish.
    held_.push_back(&block);
    // The block stays in held_ until the page reports it finished or a Reset returns it.
    orvan_audio_write(page_, block.data, static_cast<int>(block.length));
    return kWaveOk;
  }

  std::uint32_t Pause() override {
    orvan_audio_pause(page_);
    return kWaveOk;
  }
  std::uint32_t Restart() override {
    orvan_audio_restart(page_);
    return kWaveOk;
  }

  std::uint32_t Reset() override {
    orvan_audio_reset(page_);
    // Once the page has dropped its queue, every held block is returned with its done message, as
    // though it had played.
    ReturnFront(held_.size());
    return kWaveOk;
  }

  std::uint32_t Position(std::uint32_t& bytes) override {
    bytes = orvan_audio_position(page_);
    return kWaveOk;
  }

  // The page's count covers the blocks finished since it was last asked; that many are returned
  // from the front.
  void DeliverFinished() override { ReturnFront(static_cast<std::size_t>(orvan_audio_take_finished(page_))); }

  // Nothing while the clock stands (no gesture yet): nothing can finish.
  std::optional<std::uint32_t> NextDeliveryMs() const override {
    if (held_.empty()) return std::nullopt;
    // A negative value means the audio clock stands.
    const int left = orvan_audio_head_left_ms(page_);
    if (left < 0) return std::nullopt;  // the clock stands: nothing can finish
    return static_cast<std::uint32_t>(left);
  }

 private:
  void ReturnFront(std::size_t count) {
    // The count is clamped to held_.size(), so a page count larger than what is held returns only
    // what is held.
    for (count = std::min(count, held_.size()); count > 0; --count) {
      WaveBlock* block = held_.front();
      held_.pop_front();
      MarkReturned(*block);
      // The device goes in the first parameter and the block in the second, so the receiver can
      // tell which block of which device is done.
      PostMessage(window_, kMsgWaveOutDone, reinterpret_cast<std::uintptr_t>(this),
                  reinterpret_cast<std::intptr_t>(block));
    }
  }

  WebWaveOut& system_;
  const WindowHandle window_;
  const int page_;  // the page's number for this device
  std::deque<WaveBlock*> held_;
};

namespace {

// Any other id is answered with kWaveErrorBadDeviceId by Caps, QueryFormat and Open.
bool KnownDevice(int deviceId) { return deviceId == kWaveMapper || deviceId == 0; }

}  // namespace

WebWaveOut::~WebWaveOut() = default;

std::uint32_t WebWaveOut::Caps(int deviceId, WaveOutCaps& caps) {
  if (!KnownDevice(deviceId)) return kWaveErrorBadDeviceId;
  caps.productName = "Web Audio";
  caps.support = 0;  // blocks play on the audio clock, never while the caller waits
  return kWaveOk;
}

std::uint32_t WebWaveOut::QueryFormat(int deviceId, const PcmFormat& format) {
  if (!KnownDevice(deviceId)) return kWaveErrorBadDeviceId;
  // The format is accepted exactly when PlayableFormat accepts it.
  return PlayableFormat(format) ? kWaveOk : kWaveErrorBadFormat;
}

std::uint32_t WebWaveOut::Open(int deviceId, const PcmFormat& format, WindowHandle callbackWindow,
                               std::unique_ptr<WaveOutDevice>& device) {
  // The same id and format checks as QueryFormat, so a refused format never opens a page device.
  if (const std::uint32_t r = QueryFormat(deviceId, format); r != kWaveOk) return r;
  const int page = orvan_audio_open(static_cast<int>(format.samplesPerSec));
  if (page == 0) return kWaveErrorNoDriver;  // the browser has no Web Audio
  device = std::make_unique<WebWaveDevice>(*this, callbackWindow, page);
  return kWaveOk;
}

}  // namespace platform
