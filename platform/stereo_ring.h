// A ring of float stereo frames from one producer thread to one consumer thread,
// without locks: the music is rendered ahead on one thread and added to the
// output on the audio thread, which must never wait.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class StereoRing {
 public:
  // `capacityFrames` is rounded up to a power of two.
  explicit StereoRing(std::size_t capacityFrames) {
    std::size_t n = 1;
    while (n < capacityFrames) n <<= 1;
    frames_.assign(2 * n, 0.0f);
    mask_ = n - 1;
  }

  std::size_t Capacity() const { return mask_ + 1; }

  // ---- producer ----
  // Frames that can be written now. Dropped frames make room only once the
  // consumer has passed them: it may be reading them at this moment.
  std::size_t Space() const {
    return Capacity() - static_cast<std::size_t>(write_.load(std::memory_order_relaxed) -
                                                 read_.load(std::memory_order_acquire));
  }
  // Appends `frames` frames (at most Space()).
  void Write(const float* stereo, std::size_t frames) {
    std::uint64_t at = write_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < frames; ++i, ++at) {
      const std::size_t slot = 2 * static_cast<std::size_t>(at & mask_);
      frames_[slot] = stereo[2 * i];
      frames_[slot + 1] = stereo[2 * i + 1];
    }
    write_.store(at, std::memory_order_release);
  }
  // Everything written so far will not be heard: what is rendered next plays at once.
  void DropAll() { dropTo_.store(write_.load(std::memory_order_relaxed), std::memory_order_release); }

  // ---- consumer ----
  // Adds up to `frames` frames to `stereo`; returns how many there were.
  std::size_t AddTo(float* stereo, std::size_t frames) {
    // The write index first: a drop made before that write is then seen too. A
    // drop made after it may lie beyond it: then there is nothing to hear yet.
    const std::uint64_t write = write_.load(std::memory_order_acquire);
    std::uint64_t read = std::min(
        write, std::max(read_.load(std::memory_order_relaxed), dropTo_.load(std::memory_order_acquire)));
    const std::size_t n = std::min<std::size_t>(frames, static_cast<std::size_t>(write - read));
    for (std::size_t i = 0; i < n; ++i, ++read) {
      const std::size_t slot = 2 * static_cast<std::size_t>(read & mask_);
      stereo[2 * i] += frames_[slot];
      stereo[2 * i + 1] += frames_[slot + 1];
    }
    read_.store(read, std::memory_order_release);
    return n;
  }

 private:
  std::vector<float> frames_;
  std::size_t mask_ = 0;
  std::atomic<std::uint64_t> write_{0};   // frames ever written
  std::atomic<std::uint64_t> read_{0};    // frames ever consumed
  std::atomic<std::uint64_t> dropTo_{0};  // frames before this are dropped
};

}  // namespace platform
