// Feeds arbitrary bytes to the WAVE loader. The first byte picks the session
// rate and whether the bytes are read from memory or through a real file
// descriptor (which exercises the reader's buffering); the rest is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "mixer/wave_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::uint32_t kRates[] = {11025, 22050, 44100, 11025};
  platform::PcmFormat target;
  target.samplesPerSec = target.avgBytesPerSec = kRates[data[0] & 3];
  const bool throughFile = data[0] & 4;
  ++data, --size;

  int fd = -1;
  std::string path;
  if (throughFile) {
    fd = ::memfd_create("wave", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  try {
    const wavemix::WaveBytes bytes{data, size};
    wavemix::OwnedWave wave =
        wavemix::LoadWave(target, throughFile ? path.c_str() : "fuzz.wav", throughFile ? nullptr : &bytes);
    // A loaded wave always holds samples, and every one of them is readable.
    if (!wave->header.data || wave->header.length == 0) std::abort();
    volatile unsigned sum = 0;
    for (std::uint32_t i = 0; i < wave->header.length; ++i) sum = sum + wave->header.data[i];
  } catch (const wavemix::EWaveMixError&) {
  }
  if (fd >= 0) ::close(fd);
  return 0;
}
