// Feeds arbitrary text to the settings reader and reads the mixer's keys, plus a
// section and key taken from the input itself.
#include <cstdint>
#include <string_view>

#include "mixer/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const wavemix::ProfileFile file = wavemix::ProfileFile::Parse(text);
  static const char* const kKeys[] = {"WaveOutDevice", "Remix", "GoodWavePos", "WaveBlocks", "WaveBlockLen",
                                      "SamplesPerSec"};
  // The sum only keeps the reads from being optimised away. The values are the
  // input's own (any int), so it wraps: unsigned, where wrapping is defined.
  volatile unsigned sink = 0;
  for (const char* section : {"general", "default", "not compatible", "Virtual Wave Out"})
    for (const char* key : kKeys) sink = sink + static_cast<unsigned>(file.GetInt(section, key, 7));
  // Names straight from the input: the first line split at its middle.
  const std::string_view line = text.substr(0, text.find('\n'));
  sink = sink + static_cast<unsigned>(file.GetInt(line.substr(0, line.size() / 2), line.substr(line.size() / 2), -1));
  return 0;
}
