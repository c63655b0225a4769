// The form's invisible media player: one sequencer device at a time, opened by
// file name, its identifier and the result of its last command.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/types.h"

class EMCIDeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TMediaPlayer {
 public:
  TMediaPlayer() = default;
  ~TMediaPlayer();  // closes the open device, which ends its music
  TMediaPlayer(const TMediaPlayer&) = delete;
  TMediaPlayer& operator=(const TMediaPlayer&) = delete;

  std::string FileName;  // the element to open: a full path

  // Closes the open device first, then opens FileName (the device type follows the
  // extension) and waits. Raises EMCIDeviceError with the device's text on failure.
  void Open();
  void Play();   // from the start, in the background; returns at once
  void Stop();   // waits; raises when no device is open
  void Close();  // waits; nothing to do when no device is open

  std::uint32_t DeviceID() const { return deviceId_; }
  bool IsOpen() const { return open_; }
  std::uint32_t Error() const { return error_; }

 private:
  void Check(std::uint32_t result);
  std::uint32_t deviceId_ = 0;
  bool open_ = false;
  std::uint32_t error_ = 0;
};
