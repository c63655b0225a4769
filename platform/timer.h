// A periodic timer that ticks on the GUI thread through the event loop.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class Timer {
 public:
  // Intervals below 10 ms tick every 10 ms, as on the desktop.
  static constexpr std::uint32_t kMinimumInterval = 10;

  Timer(std::string name, std::uint32_t intervalMs, bool enabled, std::function<void()> onTick);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SetEnabled(bool enabled);  // enabling starts a full period from now
  bool Enabled() const { return enabled_; }
  const std::string& Name() const { return name_; }
  std::uint32_t Period() const { return interval_ < kMinimumInterval ? kMinimumInterval : interval_; }

 private:
  friend class EventLoop;
  std::string name_;
  std::uint32_t interval_;
  bool enabled_;
  std::uint32_t due_ = 0;
  std::function<void()> onTick_;
};

}  // namespace platform
