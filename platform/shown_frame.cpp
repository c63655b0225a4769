/*
 * Tracks what a display shows: ToSend picks the whole frame or only its changed rectangles, and
 * Sent, given the same frame and list, updates the copy to match.
 */
#include "platform/shown_frame.h"

#include <algorithm>

#include "platform/changed_rects.h"

namespace platform {

bool ShownFrame::WholeNext(const Bitmap& frame) const {
  return !known_ || shown_.Width() != frame.Width() || shown_.Height() != frame.Height();
}

std::vector<Rect> ShownFrame::ToSend(const Bitmap& frame, Rect damaged) const {
  if (WholeNext(frame)) return {Rect{0, 0, frame.Width(), frame.Height()}};
  return ChangedRects(shown_, frame, damaged);
}

void ShownFrame::Sent(const Bitmap& frame, const std::vector<Rect>& sent) {
  if (WholeNext(frame)) {
    shown_ = frame;
    known_ = true;
    return;
  }
  // Pixels outside the sent rectangles keep the values they were last shown with.
  for (const Rect& r : sent)
    for (int y = r.top; y < r.bottom; ++y)
      std::copy(frame.Row(y) + r.left, frame.Row(y) + r.right, shown_.Row(y) + r.left);
}

}  // namespace platform
