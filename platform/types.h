// Small value types shared by every platform service.
#pragma once
#include <cstdint>

namespace platform {

// A window, as the event loop knows it. 0 is "no window". Pointer-sized so
// that it can travel in message parameters and in the mixer's records.
using WindowHandle = std::uintptr_t;

// A colour as 0x00RRGGBB.
using Color = std::uint32_t;
constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

}  // namespace platform
