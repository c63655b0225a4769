/*
 * Parses BMP bytes into a Bitmap. It checks the magic, the header size, the dimensions, the depth
 * and the compression against fixed limits. It reads the 12-byte core header or an info header of
 * at least 40 bytes, then an optional palette and the 4-byte-padded rows. LoadBmp reads the file
 * under a byte cap and turns read errors into the same std::runtime_error, naming the picture.
 * EncodeBmp24 writes a 24-bit bottom-up file with a 40-byte header.
 */
#include "platform/bmp_file.h"

#include <algorithm>
#include <stdexcept>

#include "platform/file_read.h"

namespace platform {
namespace {

// Little-endian reads; each caller checks that the bytes lie inside the buffer first.
std::uint32_t U16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Reinterpreted as signed, so a negative height can mark a top-down image.
std::int32_t S32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

[[noreturn]] void BadBmp(const std::string& name, const std::string& why) {
  throw std::runtime_error("Cannot load picture " + name + ": " + why);
}

// Position and width of the set bits of a channel mask, for 32-bit bitfield images.
struct MaskShift {
  int shift = 0, bits = 0;
  // Mask 0x0000FF00 gives shift 8 and bits 8; a zero mask leaves both 0, so Extract returns 0.
  explicit MaskShift(std::uint32_t mask) {
    if (!mask) return;
    while (!(mask & 1u)) { mask >>= 1; ++shift; }
    while (mask & 1u) { mask >>= 1; ++bits; }
  }
  std::uint32_t Extract(std::uint32_t v) const {
    if (!bits) return 0;
    std::uint32_t c = (v >> shift) & ((bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
    // Wider channels keep their top 8 bits; narrower ones are scaled to 0–255, so a 5-bit 31 gives
    // 255 and 16 gives 131.
    return bits >= 8 ? c >> (bits - 8) : (c * 255u) / ((1u << bits) - 1);
  }
};

}  // namespace

Bitmap DecodeBmp(std::span<const std::uint8_t> b, const std::string& name) {
  // The 14-byte file header plus the smallest, 12-byte info header.
  if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M') BadBmp(name, "not a bitmap file");
  const std::uint32_t dataOffset = U32(&b[10]);
  const std::uint32_t headerSize = U32(&b[14]);
  // Summed in 64 bits so a huge header size cannot wrap past the check.
  if (headerSize < 12 || 14 + static_cast<std::uint64_t>(headerSize) > b.size()) BadBmp(name, "truncated header");

  std::int64_t width = 0, height = 0;
  std::uint32_t bpp = 0, compression = 0, colorsUsed = 0;
  std::size_t paletteEntrySize = 4;
  std::uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  if (headerSize == 12) {  // the old core header
    width = U16(&b[18]);
    // The core header's height is a signed 16-bit field, so it can also be negative for top-down.
    height = static_cast<std::int16_t>(U16(&b[20]));
    bpp = U16(&b[24]);
    paletteEntrySize = 3;
  } else {
    if (headerSize < 40) BadBmp(name, "unknown header");
    width = S32(&b[18]);
    height = S32(&b[22]);
    bpp = U16(&b[28]);
    compression = U32(&b[30]);
    colorsUsed = U32(&b[46]);
    if (compression == 3) {  // bitfields: the masks follow the 40-byte header
      if (14 + 40 + 12 > b.size()) BadBmp(name, "truncated header");
      for (int i = 0; i < 3; ++i) masks[i] = U32(&b[14 + 40 + 4 * static_cast<std::size_t>(i)]);
    }
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  // Width times height is 64-bit, so even 16384 x 16384 is compared without overflow.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) BadBmp(name, "bad size");
  if (width * height > kMaxPicturePixels)
    BadBmp(name, "too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
                     std::to_string(kMaxPicturePixels) + ")");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) BadBmp(name, "unsupported depth");
  if (!(compression == 0 || (compression == 3 && bpp == 32))) BadBmp(name, "compressed bitmaps are not supported");

  std::vector<Color> palette;
  if (bpp <= 8) {
    // A colour count of 0 means a full 2^bpp table. Entries are 3 bytes in core headers and 4
    // otherwise, and the loop stops at the end of the file.
    std::size_t count = colorsUsed ? colorsUsed : (1u << bpp);
    count = std::min<std::size_t>(count, 256);
    std::size_t at = 14 + headerSize + (compression == 3 ? 12 : 0);
    for (std::size_t i = 0; i < count && at + 3 <= b.size(); ++i, at += paletteEntrySize)
      palette.push_back((static_cast<Color>(b[at + 2]) << 16) | (static_cast<Color>(b[at + 1]) << 8) | b[at]);
  }

  // Rows are padded to 4 bytes: 150 pixels at 24 bpp take 450 bytes, stored as 452.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
  // The offset is checked first so that the subtraction cannot wrap.
  if (dataOffset > b.size() || stride * static_cast<std::uint64_t>(height) > b.size() - dataOffset)
    BadBmp(name, "truncated pixel data");

  const MaskShift red(masks[0]), green(masks[1]), blue(masks[2]);
  Bitmap out(static_cast<int>(width), static_cast<int>(height));
  for (int y = 0; y < out.Height(); ++y) {
    // Bottom-up files store the image's last row first.
    const std::uint8_t* row = &b[dataOffset + stride * static_cast<std::uint64_t>(topDown ? y : out.Height() - 1 - y)];
    Color* dst = out.Row(y);
    for (int x = 0; x < out.Width(); ++x) {
      Color c = 0;
      if (bpp <= 8) {
        const int bitPos = x * static_cast<int>(bpp);
        const unsigned byte = row[bitPos / 8];
        // Indices are packed most significant bits first: at 4 bpp, x = 3 is the low nibble of
        // byte 1.
        const unsigned index = (byte >> (8 - static_cast<int>(bpp) - bitPos % 8)) & ((1u << bpp) - 1);
        // An index beyond a short or truncated palette becomes black.
        c = index < palette.size() ? palette[index] : kBlack;
      } else if (bpp == 24) {
        const std::uint8_t* p = row + 3 * x;
        c = (static_cast<Color>(p[2]) << 16) | (static_cast<Color>(p[1]) << 8) | p[0];
      } else {
        const std::uint32_t v = U32(row + 4 * x);
        // Without bitfields the top byte is ignored.
        c = compression == 3 ? (red.Extract(v) << 16) | (green.Extract(v) << 8) | blue.Extract(v) : (v & 0xFFFFFFu);
      }
      dst[x] = c;
    }
  }
  return out;
}

Bitmap LoadBmp(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadRegularFile(path, kMaxPictureFileBytes);
  } catch (const FileReadError& e) {
    const char* verb = e.reason == FileReadError::Reason::kTooLarge    ? "load"
                       : e.reason == FileReadError::Reason::kReadFailed ? "read"
                                                                        : "open";
    throw std::runtime_error(std::string("Cannot ") + verb + " picture " + path + ": " + e.what());
  }
  return DecodeBmp(bytes, path);
}

std::vector<std::uint8_t> EncodeBmp24(const Bitmap& bitmap) {
  // 54 is the 14-byte file header plus the 40-byte info header.
  const std::uint32_t stride = ((static_cast<std::uint32_t>(bitmap.Width()) * 24 + 31) / 32) * 4;
  const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(bitmap.Height());
  std::vector<std::uint8_t> out(54 + dataSize, 0);
  auto put16 = [&](std::size_t at, std::uint32_t v) { out[at] = v & 0xFF; out[at + 1] = (v >> 8) & 0xFF; };
  auto put32 = [&](std::size_t at, std::uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  out[0] = 'B'; out[1] = 'M';
  // Fields not written stay zero, which means no compression; the positive height marks the file
  // bottom-up.
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(bitmap.Width()));
  put32(22, static_cast<std::uint32_t>(bitmap.Height()));
  put16(26, 1);
  put16(28, 24);
  put32(34, dataSize);
  for (int y = 0; y < bitmap.Height(); ++y) {
    // Rows are written last first, to match that positive height.
    std::uint8_t* row = &out[54 + stride * static_cast<std::uint32_t>(bitmap.Height() - 1 - y)];
    for (int x = 0; x < bitmap.Width(); ++x) {
      const Color c = bitmap.Pixel(x, y);
      row[3 * x] = c & 0xFF;
      row[3 * x + 1] = (c >> 8) & 0xFF;
      row[3 * x + 2] = (c >> 16) & 0xFF;
    }
  }
  return out;
}

}  // namespace platform
