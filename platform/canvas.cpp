#include "platform/canvas.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/file_read.h"
#include "platform/font.h"
#include "platform/utf8.h"

namespace platform {

Bitmap::Bitmap(int width, int height, Color fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

void Bitmap::Fill(Rect r, Color c) {
  const int l = std::max(r.left, 0), t = std::max(r.top, 0);
  const int rr = std::min(r.right, width_), b = std::min(r.bottom, height_);
  for (int y = t; y < b; ++y) std::fill(Row(y) + l, Row(y) + std::max(l, rr), c);
}

// ---- BMP ------------------------------------------------------------------

namespace {

std::uint32_t U16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t S32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

[[noreturn]] void BadBmp(const std::string& name, const std::string& why) {
  throw std::runtime_error("Cannot load picture " + name + ": " + why);
}

// Position and width of the set bits of a channel mask, for 32-bit bitfield images.
struct MaskShift {
  int shift = 0, bits = 0;
  explicit MaskShift(std::uint32_t mask) {
    if (!mask) return;
    while (!(mask & 1u)) { mask >>= 1; ++shift; }
    while (mask & 1u) { mask >>= 1; ++bits; }
  }
  std::uint32_t Extract(std::uint32_t v) const {
    if (!bits) return 0;
    std::uint32_t c = (v >> shift) & ((bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
    return bits >= 8 ? c >> (bits - 8) : (c * 255u) / ((1u << bits) - 1);
  }
};

}  // namespace

Bitmap DecodeBmp(std::span<const std::uint8_t> b, const std::string& name) {
  if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M') BadBmp(name, "not a bitmap file");
  const std::uint32_t dataOffset = U32(&b[10]);
  const std::uint32_t headerSize = U32(&b[14]);
  if (headerSize < 12 || 14 + static_cast<std::uint64_t>(headerSize) > b.size()) BadBmp(name, "truncated header");

  std::int64_t width = 0, height = 0;
  std::uint32_t bpp = 0, compression = 0, colorsUsed = 0;
  std::size_t paletteEntrySize = 4;
  std::uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  if (headerSize == 12) {  // the old core header
    width = U16(&b[18]);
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
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) BadBmp(name, "bad size");
  if (width * height > kMaxPicturePixels)
    BadBmp(name, "too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
                     std::to_string(kMaxPicturePixels) + ")");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) BadBmp(name, "unsupported depth");
  if (!(compression == 0 || (compression == 3 && bpp == 32))) BadBmp(name, "compressed bitmaps are not supported");

  std::vector<Color> palette;
  if (bpp <= 8) {
    std::size_t count = colorsUsed ? colorsUsed : (1u << bpp);
    count = std::min<std::size_t>(count, 256);
    std::size_t at = 14 + headerSize + (compression == 3 ? 12 : 0);
    for (std::size_t i = 0; i < count && at + 3 <= b.size(); ++i, at += paletteEntrySize)
      palette.push_back((static_cast<Color>(b[at + 2]) << 16) | (static_cast<Color>(b[at + 1]) << 8) | b[at]);
  }

  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
  if (dataOffset > b.size() || stride * static_cast<std::uint64_t>(height) > b.size() - dataOffset)
    BadBmp(name, "truncated pixel data");

  const MaskShift red(masks[0]), green(masks[1]), blue(masks[2]);
  Bitmap out(static_cast<int>(width), static_cast<int>(height));
  for (int y = 0; y < out.Height(); ++y) {
    const std::uint8_t* row = &b[dataOffset + stride * static_cast<std::uint64_t>(topDown ? y : out.Height() - 1 - y)];
    Color* dst = out.Row(y);
    for (int x = 0; x < out.Width(); ++x) {
      Color c = 0;
      if (bpp <= 8) {
        const int bitPos = x * static_cast<int>(bpp);
        const unsigned byte = row[bitPos / 8];
        const unsigned index = (byte >> (8 - static_cast<int>(bpp) - bitPos % 8)) & ((1u << bpp) - 1);
        c = index < palette.size() ? palette[index] : kBlack;
      } else if (bpp == 24) {
        const std::uint8_t* p = row + 3 * x;
        c = (static_cast<Color>(p[2]) << 16) | (static_cast<Color>(p[1]) << 8) | p[0];
      } else {
        const std::uint32_t v = U32(row + 4 * x);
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
  const std::uint32_t stride = ((static_cast<std::uint32_t>(bitmap.Width()) * 24 + 31) / 32) * 4;
  const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(bitmap.Height());
  std::vector<std::uint8_t> out(54 + dataSize, 0);
  auto put16 = [&](std::size_t at, std::uint32_t v) { out[at] = v & 0xFF; out[at + 1] = (v >> 8) & 0xFF; };
  auto put32 = [&](std::size_t at, std::uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  out[0] = 'B'; out[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(bitmap.Width()));
  put32(22, static_cast<std::uint32_t>(bitmap.Height()));
  put16(26, 1);
  put16(28, 24);
  put32(34, dataSize);
  for (int y = 0; y < bitmap.Height(); ++y) {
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

// ---- Drawing ----------------------------------------------------------------

void StretchCopy(const Bitmap& from, Rect src, Bitmap& to, Rect dst) {
  StretchCopy(from, src, to, dst, {0, 0, to.Width(), to.Height()});
}

void StretchCopy(const Bitmap& from, Rect src, Bitmap& to, Rect dst, Rect clip) {
  const int sw = src.Width(), sh = src.Height();
  const int dw = dst.Width(), dh = dst.Height();
  if (sw == 0 || sh == 0 || dw <= 0 || dh <= 0) return;
  const Rect area = Intersection(Intersection(dst, clip), {0, 0, to.Width(), to.Height()});
  if (area.Empty()) return;
  // A negative extent reads the source backwards, starting just inside its first edge.
  // The index depends only on the position within `dst`, so that a clipped copy
  // matches the whole one pixel for pixel.
  auto sourceIndex = [](int origin, int extent, int j, int destExtent) {
    const long long step = static_cast<long long>(j) * (extent < 0 ? -extent : extent) / destExtent;
    return extent > 0 ? origin + static_cast<int>(step) : origin - 1 - static_cast<int>(step);
  };
  // The title wipe stretches a whole picture every few frames: the column map is
  // worked out once a call, not once a pixel. -1 marks a column left alone.
  thread_local std::vector<int> columns;
  const int n = area.Width();
  columns.assign(static_cast<std::size_t>(n), -1);
  bool everyColumn = true;  // every column in the area has a source column
  for (int k = 0; k < n; ++k) {
    const int sx = sourceIndex(src.left, sw, area.left + k - dst.left, dw);
    if (sx >= 0 && sx < from.Width()) columns[static_cast<std::size_t>(k)] = sx;
    else everyColumn = false;
  }
  int lastSy = -1, lastDy = -1;
  for (int dy = area.top; dy < area.bottom; ++dy) {
    const int sy = sourceIndex(src.top, sh, dy - dst.top, dh);
    if (sy < 0 || sy >= from.Height()) continue;
    const Color* srow = from.Row(sy);
    Color* drow = to.Row(dy) + area.left;
    // An enlarged picture repeats rows: the row just made is copied whole. Not when
    // a bitmap is copied onto itself, where that row may since have been overwritten.
    if (sy == lastSy && everyColumn && &from != &to) {
      std::memcpy(drow, to.Row(lastDy) + area.left, sizeof(Color) * static_cast<std::size_t>(n));
      lastDy = dy;
      continue;
    }
    lastSy = sy;
    lastDy = dy;
    for (int k = 0; k < n; ++k) {
      const int sx = columns[static_cast<std::size_t>(k)];
      if (sx >= 0) drow[k] = srow[sx];
    }
  }
}

void DrawRectangle(Bitmap& target, Rect box, Color fill, Color outline) {
  if (box.Width() <= 0 || box.Height() <= 0) return;
  target.Fill(box, outline);
  target.Fill({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, fill);
}

void DrawEllipse(Bitmap& target, Rect box, Color fill, Color outline) {
  const long long w = box.Width(), h = box.Height();
  if (w <= 0 || h <= 0) return;
  // In doubled coordinates the pixel (x, y) has its centre at (2x + 1, 2y + 1) and the
  // box's centre is (l + r, t + b); a pixel is inside when its centre lies in the ellipse.
  const long long limit = w * w * h * h;
  auto inside = [&](long long x, long long y) {
    const long long px = 2 * x + 1 - (box.left + box.right), py = 2 * y + 1 - (box.top + box.bottom);
    return px * px * h * h + py * py * w * w <= limit;
  };
  const int y0 = std::max(box.top, 0), y1 = std::min(box.bottom, target.Height());
  const int x0 = std::max(box.left, 0), x1 = std::min(box.right, target.Width());
  for (int y = y0; y < y1; ++y) {
    Color* row = target.Row(y);
    for (int x = x0; x < x1; ++x) {
      if (!inside(x, y)) continue;
      const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      row[x] = edge ? outline : fill;
    }
  }
}

Rect DrawTextOpaque(Bitmap& target, int x, int y, std::string_view utf8, FontFace& face, Color color,
                    Color background) {
  const std::u32string text = Utf8ToUtf32(utf8);
  const Rect cell{x, y, x + face.Measure(text), y + face.CellHeight()};
  target.Fill(cell, background);
  face.Draw(target, x, y, text, color);
  return cell;
}

}  // namespace platform
