// The headless backend's wave output: configurable devices that play written
// blocks on the virtual clock at the format's byte rate, and remember what they
// played.
//
// An open device has a byte clock: `rate` bytes a second of virtual time from the
// moment it was opened. While it has a block to play and is not paused it takes
// the block's bytes at that rate; a finished block gets its done flag and a done
// message to the callback window at the virtual moment its last byte is taken.
// With nothing to play it plays silence and its position stands still, as a real
// device does, so a program that sleeps lets it run dry.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/virtual_time.h"
#include "platform/wave_out.h"

namespace platform {

class VirtualWaveDevice;

class VirtualWaveOut final : public WaveOutSystem, public VirtualTimeActor {
 public:
  struct DeviceConfig {
    std::string name = "Virtual Wave Out";
    bool synchronous = false;                 // reported as kWaveCapsSync
    std::vector<std::uint32_t> refusedRates;  // formats at these rates are refused
    bool capsFail = false;                    // the capability query fails, as a broken driver's does
    // Faults a driver can have, so that their handling can be exercised:
    std::uint32_t openError = kWaveOk;  // Open answers this code and opens nothing
    // Counted over every device of the system, so that a fault happens once.
    int failingPrepare = -1;  // this Prepare call (0 the first) fails with kWaveErrorNoMemory
    int failingWrite = -1;    // this Write call (0 the first) fails with kWaveErrorGeneric
  };
  struct Config {
    std::vector<DeviceConfig> devices{DeviceConfig{}};
  };

  // What one opened device played, in device time from its opening: a byte for
  // every byte-time of its life, 128 (silence) where it had nothing to play.
  struct Recording {
    struct Gap {
      std::uint64_t fromMs = 0, toMs = 0;  // virtual times it stopped and started sounding again
      std::size_t atByte = 0;              // where in `stream` the silence begins
      std::size_t bytes = 0;
      bool paused = false;                 // it was paused (else it ran out of blocks)
    };
    std::uint32_t rate = 0;        // bytes a second
    std::uint64_t openedAtMs = 0;  // virtual time of the first byte
    std::vector<std::uint8_t> stream;
    std::vector<Gap> gaps;  // stretches of silence after sound, with the moments they began and ended
    bool open = true;
  };

  VirtualWaveOut(Config config, std::function<std::uint64_t()> now);
  ~VirtualWaveOut() override;

  std::uint32_t DeviceCount() override;
  std::uint32_t Caps(int deviceId, WaveOutCaps& caps) override;
  std::uint32_t QueryFormat(int deviceId, const PcmFormat& format) override;
  std::uint32_t Open(int deviceId, const PcmFormat& format, WindowHandle callbackWindow,
                     std::unique_ptr<WaveOutDevice>& device) override;

  std::optional<std::uint64_t> NextActionTime() override;
  void ActAt(std::uint64_t now) override;

  // Every device opened so far, oldest first, brought up to the present moment.
  const std::vector<std::shared_ptr<Recording>>& Recordings();
  // Devices open now.
  std::size_t OpenDevices() const { return open_.size(); }

 private:
  friend class VirtualWaveDevice;
  Config config_;
  std::function<std::uint64_t()> now_;
  std::vector<VirtualWaveDevice*> open_;
  std::vector<std::shared_ptr<Recording>> recordings_;
  int prepares_ = 0, writes_ = 0;
};

}  // namespace platform
