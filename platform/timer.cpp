/*
 * Each timer is registered with the event loop from construction to destruction; SetEnabled traces
 * only real changes and calls TimerChanged only when enabling.
 */
#include "platform/timer.h"

#include "platform/event_loop.h"
#include "platform/trace.h"

namespace platform {

Timer::Timer(std::string name, std::uint32_t intervalMs, bool enabled, std::function<void()> onTick)
    : name_(std::move(name)), interval_(intervalMs), enabled_(enabled), onTick_(std::move(onTick)) {
  Loop().AddTimer(this);
}

Timer::~Timer() { Loop().RemoveTimer(this); }

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  trace::Event("timer").Str("name", name_).Bool("enabled", enabled);
  if (enabled) Loop().TimerChanged(this);
}

}  // namespace platform
