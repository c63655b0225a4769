/*
 * Builds a 44-byte little-endian header, followed by the data and one zero pad byte when the data
 * length is odd. PcmFormatOf derives the block size and byte rate from the channel count, rate and
 * sample width.
 */
#include "platform/wave_file.h"

namespace platform {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

PcmFormat PcmFormatOf(std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample) {
  PcmFormat f;
  f.formatTag = 1;
  f.channels = channels;
  f.samplesPerSec = samplesPerSec;
  // Samples take whole bytes: 12 bits round up to 2, so stereo 12-bit gives blockAlign 4 and, at
  // 22050 Hz, avgBytesPerSec 88200.
  f.blockAlign = static_cast<std::uint16_t>(channels * ((bitsPerSample + 7) / 8));
  f.avgBytesPerSec = samplesPerSec * f.blockAlign;
  f.bitsPerSample = bitsPerSample;
  return f;
}

std::vector<std::uint8_t> EncodeWave(const PcmFormat& format, std::span<const std::uint8_t> data) {
  const auto size = static_cast<std::uint32_t>(data.size());
  const std::uint32_t pad = size & 1;
  std::vector<std::uint8_t> out;
  out.reserve(44 + size + pad);
  PutTag(out, "RIFF");
  // The RIFF size counts everything after its own field: "WAVE" is 4, the "fmt " header 8 and its
  // body 16, the "data" header 8, then the padded data.
  Put32(out, 4 + 8 + 16 + 8 + size + pad);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, format.formatTag);
  Put16(out, format.channels);
  Put32(out, format.samplesPerSec);
  Put32(out, format.avgBytesPerSec);
  Put16(out, format.blockAlign);
  Put16(out, format.bitsPerSample);
  PutTag(out, "data");
  Put32(out, size);
  out.insert(out.end(), data.begin(), data.end());
  if (pad) out.push_back(0);
  return out;
}

}  // namespace platform
