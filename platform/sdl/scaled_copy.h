// Enlarging a rectangle of a window's picture onto the display's pixels.
#pragma once

#include "platform/canvas.h"
#include "platform/types.h"

namespace platform {

// Copies the rectangle `r` of `frame` onto 32-bit pixels laid out as ours
// (0x00RRGGBB), each of its pixels as a `scale` x `scale` block whose top left is
// (x * scale, y * scale). `pixels` is the top left of the destination, `pitch` its
// row length in bytes; the destination must hold the enlarged rectangle.
// With `shown` (a frame of the same size that the destination already holds),
// only the pixels that differ from it are written.
void CopyScaled(const Bitmap& frame, Rect r, int scale, void* pixels, int pitch, const Bitmap* shown = nullptr);

}  // namespace platform
