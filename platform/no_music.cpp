#include "platform/no_music.h"

#include "platform/exe_path.h"
#include "platform/trace.h"

namespace platform {

std::uint32_t NoMusic::Open(const std::string& path, WindowHandle, std::uint32_t& deviceId) {
  deviceId = 0;
  const std::uint32_t code = OpensOnMidiSequencer(path) ? kSeqNoMidiOutput : kSeqUnknownDeviceType;
  trace::Event("music").Str("op", "error").Str("file", RelativeToExecutable(path)).Int("code", code);
  return code;
}

}  // namespace platform
