#include "platform/sdl/scaled_copy.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/changed_rects.h"

namespace platform {
namespace {

// One row enlarged both ways at once, so the enlarged row is never read back; a
// fixed scale lets the compiler unroll and widen the stores.
template <int kScale>
void WidenRow(const Color* __restrict source, int n, unsigned char* __restrict first, int pitch) {
  Color* rows[kScale];
  for (int k = 0; k < kScale; ++k) rows[k] = reinterpret_cast<Color*>(first + static_cast<std::ptrdiff_t>(k) * pitch);
  for (int x = 0; x < n; ++x) {
    const Color c = source[x];
    for (int k = 0; k < kScale; ++k)
      for (int j = 0; j < kScale; ++j) rows[k][x * kScale + j] = c;
  }
}

void Widen(const Color* source, int n, int scale, unsigned char* first, int pitch) {
  switch (scale) {
    case 1: std::memcpy(first, source, sizeof(Color) * static_cast<std::size_t>(n)); return;
    case 2: WidenRow<2>(source, n, first, pitch); return;
    case 3: WidenRow<3>(source, n, first, pitch); return;
    default: {
      // Larger scales: one enlarged row made pixel by pixel, its repeats copied whole.
      auto* out = reinterpret_cast<Color*>(first);
      for (int x = 0; x < n; ++x)
        for (int k = 0; k < scale; ++k) *out++ = source[x];
      const std::size_t rowBytes = sizeof(Color) * static_cast<std::size_t>(n * scale);
      for (int k = 1; k < scale; ++k) std::memcpy(first + static_cast<std::ptrdiff_t>(k) * pitch, first, rowBytes);
    }
  }
}

}  // namespace

void CopyScaled(const Bitmap& frame, Rect r, int scale, void* pixels, int pitch, const Bitmap* shown) {
  if (r.Width() <= 0 || r.Height() <= 0 || scale <= 0) return;
  auto* base = static_cast<unsigned char*>(pixels);
  const std::ptrdiff_t block = static_cast<std::ptrdiff_t>(scale) * static_cast<std::ptrdiff_t>(sizeof(Color));
  // Writing the display's memory is what costs: a picture in motion changes only
  // some of the pixels of the tiles it touches, the rest are on the display
  // already, so with `shown` the row is compared in short pieces and only
  // changed pieces go.
  constexpr int kPiece = 8;
  for (int y = r.top; y < r.bottom; ++y) {
    auto* first = base + static_cast<std::ptrdiff_t>(y) * scale * pitch + r.left * block;
    const Color* source = frame.Row(y) + r.left;
    if (!shown) {
      Widen(source, r.Width(), scale, first, pitch);
      continue;
    }
    const Color* was = shown->Row(y) + r.left;
    for (int x = 0; x < r.Width(); x += kPiece) {
      const int n = std::min(kPiece, r.Width() - x);
      if (Differ(source + x, was + x, n))
        Widen(source + x, n, scale, first + x * block, pitch);
    }
  }
}

}  // namespace platform
