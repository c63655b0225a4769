// Something that acts on the headless backend's virtual clock (a virtual wave
// device, a scripted player). The clock asks each actor when it next wants to act
// and lets it act when that moment comes, also in the middle of a Sleep.
#pragma once
#include <cstdint>
#include <optional>

namespace platform {

class VirtualTimeActor {
 public:
  virtual ~VirtualTimeActor() = default;
  // The virtual time of the actor's next action, or nothing while it has none.
  virtual std::optional<std::uint64_t> NextActionTime() = 0;
  // Called with the clock at `now` (>= the time it asked for): do what is due.
  virtual void ActAt(std::uint64_t now) = 0;
};

}  // namespace platform
