// What a display shows of a window's frame, so that each new frame sends only
// the rectangles that changed (ChangedRects) and the display is never left
// showing a mixture.
#pragma once
#include <vector>

#include "platform/canvas.h"
#include "platform/types.h"

namespace platform {

class ShownFrame {
 public:
  // Whether the next frame goes whole: nothing is known to be shown (nothing
  // sent yet, or forgotten), or what is shown has another size than `frame`.
  bool WholeNext(const Bitmap& frame) const;
  // The rectangles of `frame` to send: all of it when WholeNext, otherwise those
  // that differ from what is shown within `damaged` (outside it the caller
  // knows the frame is as shown). Top to bottom; none when nothing changed.
  std::vector<Rect> ToSend(const Bitmap& frame, Rect damaged) const;
  // The display now shows `sent` (ToSend's answer) of `frame`.
  void Sent(const Bitmap& frame, const std::vector<Rect>& sent);
  // The display lost what it showed (a new surface, another placement): the
  // next frame goes whole.
  void Forget() { known_ = false; }
  // What the display shows, where known.
  const Bitmap& Picture() const { return shown_; }

 private:
  Bitmap shown_;
  bool known_ = false;
};

}  // namespace platform
