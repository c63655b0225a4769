// The little a non-visual component needs from its framework: an owner, and a
// state that says whether it lives in the design environment (where a component
// only stores what it is given and does not reach for devices).
#pragma once
#include <cstdint>

namespace platform {
class TopLevelWindow;
}

namespace wavemix {

// Bits of TComponent::ComponentState().
constexpr std::uint32_t csDesigning = 0x10;

class TComponent {
 public:
  // `owner` is the form that holds the component (it may be none).
  explicit TComponent(platform::TopLevelWindow* owner) : owner_(owner) {}
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  platform::TopLevelWindow* Owner() const { return owner_; }
  std::uint32_t ComponentState() const { return state_; }
  // The design environment marks the components it edits.
  void SetDesigning(bool designing) { state_ = designing ? (state_ | csDesigning) : (state_ & ~csDesigning); }

 private:
  platform::TopLevelWindow* owner_;
  std::uint32_t state_ = 0;
};

}  // namespace wavemix
