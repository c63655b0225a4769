#include "game/media_player.h"

#include "platform/sequencer.h"

TMediaPlayer::~TMediaPlayer() {
  try {
    Close();
  } catch (...) {  // the process is going away; a device that will not close is no reason to fail
  }
}

void TMediaPlayer::Check(std::uint32_t result) {
  error_ = result;
  if (result != platform::kSeqOk) throw EMCIDeviceError(platform::Music().ErrorText(result));
}

void TMediaPlayer::Open() {
  if (open_) Close();
  std::uint32_t id = 0;
  Check(platform::Music().Open(FileName, 0, id));
  deviceId_ = id;
  open_ = true;
}

void TMediaPlayer::Play() {
  if (!open_) throw EMCIDeviceError("Not open");
  // The result is kept for whoever asks; a failed start changes nothing else.
  error_ = platform::Music().Play(deviceId_, 0);
}

void TMediaPlayer::Stop() {
  if (!open_) throw EMCIDeviceError("Not open");
  Check(platform::Music().Stop(deviceId_));
}

void TMediaPlayer::Close() {
  if (!open_) return;
  const std::uint32_t result = platform::Music().Close(deviceId_);
  open_ = false;
  deviceId_ = 0;
  Check(result);
}
