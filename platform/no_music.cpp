/*
 * Opens nothing: a path the MIDI sequencer would take fails as lacking an output, any other as an
 * unknown device type.
 */
#include "platform/no_music.h"

namespace platform {

std::uint32_t NoMusic::Open(const std::string& path, WindowHandle, std::uint32_t& deviceId) {
  deviceId = 0;
  const std::uint32_t code = OpensOnMidiSequencer(path) ? kSeqNoMidiOutput : kSeqUnknownDeviceType;
  TraceMusicOpen(path, code, 0, 0);
  return code;
}

}  // namespace platform
