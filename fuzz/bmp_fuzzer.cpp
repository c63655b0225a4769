// Feeds arbitrary bytes to the BMP decoder. A picture it accepts must have the
// size it reports, within the decoder's limits, and every pixel must be readable;
// anything else must be refused with std::runtime_error.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "platform/bmp_file.h"
#include "platform/canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const platform::Bitmap picture = platform::DecodeBmp(std::span<const std::uint8_t>(data, size), "fuzz.bmp");
    if (picture.Width() <= 0 || picture.Height() <= 0) std::abort();
    if (picture.Pixels().size() != static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height()))
      std::abort();
    // Colours are 0x00RRGGBB; a stray high byte means bits from outside the pixel.
    volatile platform::Color all = 0;
    for (const platform::Color c : picture.Pixels()) all = all | c;
    if (all & 0xFF000000u) std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
