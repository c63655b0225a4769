/*
 * Controls and the top-level windows that own them, drawn into the window's own bitmap frame. Each
 * change only marks an area of the window invalid. PaintNow later repaints that area bottom to top
 * and hands it to the backend to present. HandleInput routes events: a mouse down focuses and
 * captures a windowed control, a mouse up goes to the captured one, and keys go to the focused
 * one, with Tab moving focus. ImageControl draws into its own picture and invalidates only the
 * screen area that changed; PushButton turns presses into Click, and PaintButtonFace draws the
 * bevelled face.
 */
#include "platform/bmp_file.h"
#include "platform/widgets.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/event_loop.h"
#include "platform/exe_path.h"
#include "platform/font.h"
#include "platform/trace.h"
#include "platform/utf8.h"

namespace platform {

// ---- Control ------------------------------------------------------------------

Control::Control(TopLevelWindow& owner, std::string name, Rect bounds)
    : owner_(owner), name_(std::move(name)), bounds_(bounds) {
  // controls_ keeps creation order, so a later control paints over an earlier one and wins the hit
  // test among controls of its kind.
  owner_.controls_.push_back(this);
}

Control::~Control() {
  // The owner must outlive its controls; clearing focus and capture keeps the window from calling
  // a destroyed control.
  std::erase(owner_.controls_, this);
  if (owner_.focus_ == this) owner_.focus_ = nullptr;
  if (owner_.capture_ == this) owner_.capture_ = nullptr;
}

void Control::SetVisible(bool visible) {
  visible_ = visible;
  // The bounds are repainted even when the value did not change.
  Invalidate();
}

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Invalidate();
}

void Control::Invalidate() { owner_.Invalidate(bounds_); }

// ---- TopLevelWindow -----------------------------------------------------------

TopLevelWindow::TopLevelWindow(std::string name, Kind kind, std::string caption, int clientWidth, int clientHeight)
    : name_(std::move(name)), kind_(kind), caption_(std::move(caption)), frame_(clientWidth, clientHeight, kButtonFace) {
  // The window procedure treats kMsgClose as a close request and answers 0 to every message.
  handle_ = Loop().AddWindow(
      [this](WindowHandle, std::uint32_t msg, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        if (msg == kMsgClose) RequestClose();
        return 0;
      },
      this);
}

TopLevelWindow::~TopLevelWindow() { Close(); }

void TopLevelWindow::Show() {
  if (shown_) return;
  shown_ = true;
  Invalidate();
  Loop().WindowShown(*this);
  CurrentBackend().WindowShown(*this);
}

void TopLevelWindow::Close() {
  // A zero handle means the window is already closed, so the destructor's Close after an explicit
  // one does nothing.
  if (handle_ == 0) return;
  if (shown_) {
    Loop().WindowClosed(*this);
    CurrentBackend().WindowClosed(*this);
  }
  shown_ = false;
  Loop().RemoveWindow(handle_);
  handle_ = 0;
}

void TopLevelWindow::RequestClose() {
  // A set onCloseRequest replaces the default close and may keep the window open.
  if (onCloseRequest) onCloseRequest();
  else Close();
}

Control* TopLevelWindow::Find(const std::string& name) const {
  for (Control* c : controls_)
    if (c->Name() == name) return c;
  return nullptr;
}

void TopLevelWindow::SetFocus(Control* control) {
  if (control == focus_) return;
  if (focus_) {
    focus_->FocusChanged(false);
    Invalidate(focus_->Bounds());
  }
  focus_ = control;
  if (focus_) {
    focus_->FocusChanged(true);
    Invalidate(focus_->Bounds());
  }
}

void TopLevelWindow::Tab(bool backwards) {
  std::vector<Control*> order;
  for (Control* c : controls_)
    if (c->CanFocus()) order.push_back(c);
  if (order.empty()) return;
  // stable_sort keeps creation order among controls with equal TabOrder.
  std::stable_sort(order.begin(), order.end(), [](Control* a, Control* b) { return a->TabOrder() < b->TabOrder(); });
  auto it = std::find(order.begin(), order.end(), focus_);
  // With three focusable controls and focus on index 0, forwards gives (0+1)%3 = 1 and backwards
  // gives (0+2)%3 = 2. Adding size-1 instead of subtracting 1 avoids unsigned wrap-around. With no
  // focus among them, forwards starts at the first control and backwards at the last.
  std::size_t i = it == order.end() ? (backwards ? order.size() - 1 : 0)
                                    : (static_cast<std::size_t>(it - order.begin()) + (backwards ? order.size() - 1 : 1)) %
                                          order.size();
  SetFocus(order[i]);
}

void TopLevelWindow::FocusFirst() {
  Control* best = nullptr;
  for (Control* c : controls_)
    if (c->CanFocus() && (!best || c->TabOrder() < best->TabOrder())) best = c;
  SetFocus(best);
}

void TopLevelWindow::Invalidate(Rect r) {
  // Requests gather into one rectangle, clipped to the frame, until PaintNow takes it.
  invalid_ = Union(invalid_.value_or(Rect{}), Intersection(r, {0, 0, frame_.Width(), frame_.Height()}));
}

void TopLevelWindow::PaintBackground(Bitmap& frame, Rect area) { frame.Fill(area, kButtonFace); }

void TopLevelWindow::PaintNow() {
  // A hidden window keeps its pending area, so it is painted once it is shown.
  if (!invalid_ || !shown_) return;
  Rect area = *invalid_;
  invalid_.reset();
  // Everything in the area is drawn afresh, bottom to top. A control that draws
  // more than the area (a button draws its whole face) widens it, so that what
  // it draws over, and whatever lies above that, is drawn again too.
  for (bool grew = true; grew;) {
    grew = false;
    for (Control* c : controls_) {
      if (!c->Visible() || Intersection(c->Bounds(), area).Empty()) continue;
      const Rect wider = Union(area, c->PaintedArea(area));
      if (wider != area) {
        area = wider;
        grew = true;
      }
    }
  }
  if (!area.Empty()) {
    // The background covers the whole area first, because each control draws only itself.
    PaintBackground(frame_, area);
    // Graphic controls first, then windowed ones, which always lie above them.
    for (bool windowed : {false, true})
      for (Control* c : controls_)
        if (c->Visible() && c->Windowed() == windowed && !Intersection(c->Bounds(), area).Empty())
          c->Paint(frame_, area);
  }
  trace::Event("paint").Str("window", name_);
  CurrentBackend().Present(*this, area);
}

Control* TopLevelWindow::HitTest(int x, int y) const {
  // Windowed controls are tested first, and within each kind the newest comes first, the reverse
  // of paint order, so the topmost control wins.
  for (bool windowed : {true, false})
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
      if ((*it)->Visible() && (*it)->Windowed() == windowed && (*it)->Bounds().Contains(x, y)) return *it;
  return nullptr;
}

void TopLevelWindow::HandleInput(const InputEvent& e) {
  using K = InputEvent::Kind;
  switch (e.kind) {
    case K::kMouseDown: {
      Control* c = HitTest(e.x, e.y);
      // Graphic controls, disabled controls and empty space take no press, and focus and capture
      // stay as they were.
      if (!c || !c->Windowed() || !c->Enabled()) return;
      SetFocus(c);
      // Capture sends the matching mouse up to this control wherever the button is released.
      capture_ = c;
      c->MouseDown();
      return;
    }
    case K::kMouseUp: {
      Control* c = capture_;
      capture_ = nullptr;
      // MouseUp learns whether the release fell inside the control's bounds.
      if (c) c->MouseUp(c->Bounds().Contains(e.x, e.y));
      return;
    }
    case K::kKeyDown:
      if (e.key == Key::kTab) {
        // The window handles Tab and never passes it to the focused control; Shift+Tab goes
        // backwards.
        Tab(e.shift);
      } else if (focus_ && focus_->Enabled()) {
        focus_->KeyDown(e.key);
      }
      return;
    case K::kKeyUp:
      if (focus_ && focus_->Enabled()) focus_->KeyUp(e.key);
      return;
    case K::kCloseRequest:
      RequestClose();
      return;
  }
}

// ---- ImageControl ---------------------------------------------------------------

DrawStyle DrawStyle::Fresh() { return DrawStyle{"ＭＳ Ｐゴシック", 9, kWindowText, kWhite, kBlack}; }

ImageControl::ImageControl(TopLevelWindow& owner, std::string name, Rect bounds, bool stretch)
    : Control(owner, std::move(name), bounds), stretch_(stretch) {}

void ImageControl::LoadPicture(const std::string& path) {
  Bitmap loaded = LoadBmp(path);
  trace::Event("load").Str("target", Name()).Str("file", RelativeToExecutable(path));
  picture_ = std::move(loaded);
  // Resetting the style means a loaded picture never keeps an earlier font or colour.
  style_ = DrawStyle::Fresh();
  Invalidate();  // the new picture may differ in size too
}

Bitmap& ImageControl::Picture() {
  // On the first drawing, an empty picture becomes a white bitmap the size of the control.
  if (picture_.Empty()) {
    picture_ = Bitmap(Bounds().Width(), Bounds().Height(), kWhite);
    Invalidate();  // the control showed the window's background until now
  }
  return picture_;
}

Rect ImageControl::OnScreen(Rect r) const {
  const Rect b = Bounds();
  const int pw = picture_.Width(), ph = picture_.Height();
  r = Intersection(r, {0, 0, pw, ph});
  if (r.Empty()) return {};
  // Unstretched, the picture sits at the control's top-left corner, clipped to the bounds.
  if (!stretch_) return Intersection({b.left + r.left, b.top + r.top, b.left + r.right, b.top + r.bottom}, b);
  // Picture column x shows in the control's columns i with floor(i * pw / bw) == x.
  auto low = [](int v, int to, int from) { return static_cast<int>(static_cast<long long>(v) * to / from); };
  auto high = [](int v, int to, int from) {
    return static_cast<int>((static_cast<long long>(v) * to + from - 1) / from);
  };
  const int bw = b.Width(), bh = b.Height();
  return Intersection({b.left + low(r.left, bw, pw), b.top + low(r.top, bh, ph), b.left + high(r.right, bw, pw),
                       b.top + high(r.bottom, bh, ph)},
                      b);
}

// The picture rectangle is mapped to the screen by OnScreen before the owner is invalidated.
void ImageControl::PictureChanged(Rect r) { Owner().Invalidate(OnScreen(r)); }

void ImageControl::TextOut(int x, int y, const std::string& text) {
  auto face = Fonts().Face(style_.fontName, PointsToPixels(style_.fontPoints), false);
  // Glyphs may reach outside their cell: what changed is found by comparing.
  Bitmap& picture = Picture();
  // The whole picture is copied on each TextOut, so the cost grows with the picture's size.
  const Bitmap before = picture;
  DrawTextOpaque(picture, x, y, text, *face, style_.fontColor, style_.fillColor);
  Rect changed;
  for (int py = 0; py < picture.Height(); ++py) {
    const Color* was = before.Row(py);
    const Color* now = picture.Row(py);
    int first = 0, last = picture.Width();
    while (first < last && was[first] == now[first]) ++first;
    while (last > first && was[last - 1] == now[last - 1]) --last;
    // Each row is trimmed of equal pixels at both ends, and changed grows to the bounding box of
    // the rows that differ. When nothing changed it stays empty.
    if (first < last) changed = Union(changed, {first, py, last, py + 1});
  }
  trace::Event("text")
      .Str("target", Name())
      .Int("x", x)
      .Int("y", y)
      .Str("text", text)
      .Str("font", style_.fontName)
      .Int("pt", style_.fontPoints)
      .Color("color", style_.fontColor)
      .Color("fill", style_.fillColor);
  PictureChanged(changed);
}

void ImageControl::FillRect(Rect box) {
  DrawRectangle(Picture(), box, style_.fillColor, style_.outlineColor);
  TraceShape("rect", box);
}

void ImageControl::FillEllipse(Rect box) {
  DrawEllipse(Picture(), box, style_.fillColor, style_.outlineColor);
  TraceShape("ellipse", box);
}

// Both FillRect and FillEllipse rely on this call to invalidate the whole box.
void ImageControl::TraceShape(const char* ev, Rect box) {
  trace::Event(ev)
      .Str("target", Name())
      .Box("rect", box.left, box.top, box.right, box.bottom)
      .Color("fill", style_.fillColor)
      .Color("outline", style_.outlineColor);
  PictureChanged(box);
}

void ImageControl::StretchFrom(ImageControl& source, Rect s, Rect d) {
  // source.Picture() creates the source's blank picture if it has none.
  StretchCopy(source.Picture(), s, Picture(), d);
  trace::Event("stretch")
      .Str("from", source.Name())
      .Str("to", Name())
      .Box("src", s.left, s.top, s.right, s.bottom)
      .Box("dst", d.left, d.top, d.right, d.bottom);
  // An empty source copies nothing (the wipe's turning point).
  PictureChanged(s.Width() != 0 && s.Height() != 0 ? d : Rect{});
}

void ImageControl::Paint(Bitmap& frame, Rect clip) {
  // With no picture yet, nothing is drawn and the window's background shows through.
  if (picture_.Empty()) return;
  const Rect b = Bounds();
  if (stretch_) {
    StretchCopy(picture_, {0, 0, picture_.Width(), picture_.Height()}, frame, b, clip);
  } else {
    // Only the overlap of the picture and the bounds is copied, unscaled, from the top-left
    // corner.
    const int w = std::min(picture_.Width(), b.Width()), h = std::min(picture_.Height(), b.Height());
    StretchCopy(picture_, {0, 0, w, h}, frame, {b.left, b.top, b.left + w, b.top + h}, clip);
  }
}

// ---- PushButton ---------------------------------------------------------------------

PushButton::PushButton(TopLevelWindow& owner, std::string name, Rect bounds, std::string caption, FontSpec font,
                       std::string shown)
    : Control(owner, std::move(name), bounds),
      caption_(std::move(caption)),
      shown_(shown.empty() ? caption_ : std::move(shown)),
      font_(std::move(font)) {}

void PushButton::SetCaption(const std::string& caption, const std::string& shown) {
  caption_ = caption;
  shown_ = shown;
  {
    trace::Event event("caption");
    event.Str("control", Name()).Str("text", caption);
    if (shown != caption) event.Str("shown", shown);
  }
  Invalidate();
}

void PushButton::SetEnabled(bool enabled) {
  // An unchanged state returns early: no repaint, no trace, and a held press survives.
  if (enabled == Enabled()) return;
  Control::SetEnabled(enabled);
  // A press held when the state changes is dropped, so a later release or Space up does not click.
  pressed_ = false;
  trace::Event("enabled").Str("control", Name()).Bool("value", enabled);
}

void PushButton::Click() {
  // A disabled button neither traces nor calls onClick, whatever the caller.
  if (!Enabled()) return;
  trace::Event("button").Str("control", Name());
  if (onClick) onClick();
}

void PushButton::MouseDown() {
  pressed_ = true;
  Invalidate();
}

void PushButton::MouseUp(bool inside) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  Invalidate();
  // A click needs both a press that began on this button and a release inside it.
  if (wasPressed && inside) Click();
}

void PushButton::KeyDown(Key key) {
  // Space presses now and clicks when it is released; Enter clicks at once.
  if (key == Key::kSpace) {
    pressed_ = true;
    Invalidate();
  } else if (key == Key::kEnter) {
    Click();
  }
}

void PushButton::KeyUp(Key key) {
  // A Space up with no press held does nothing, for example after focus loss or disabling dropped
  // the press.
  if (key == Key::kSpace && pressed_) {
    pressed_ = false;
    Invalidate();
    Click();
  }
}

void PushButton::FocusChanged(bool focused) {
  // Losing focus drops a Space press, so its key up cannot click later.
  if (!focused) pressed_ = false;
  Invalidate();
}

void PushButton::Paint(Bitmap& frame, Rect) {
  const bool focused = Owner().Focus() == this;
  // Only in a message box does the focused button wear the default frame.
  PaintButtonFace(frame, Bounds(), shown_, font_, pressed_, focused, Enabled(),
                  focused && Owner().WindowKind() == TopLevelWindow::Kind::kMessageBox);
}

void PaintButtonFace(Bitmap& frame, Rect r, const std::string& caption, const FontSpec& font, bool pressed,
                     bool focused, bool enabled, bool isDefault) {
  frame.Fill(r, kButtonFace);
  Rect e = r;
  auto hline = [&](int x0, int x1, int y, Color c) { frame.Fill({x0, y, x1, y + 1}, c); };
  auto vline = [&](int x, int y0, int y1, Color c) { frame.Fill({x, y0, x + 1, y1}, c); };
  // A pressed button gets the black frame too, and e shrinks by one so the bevel is drawn inside
  // the frame.
  if (isDefault || pressed) {  // the default button wears a black frame
    frame.Fill({e.left, e.top, e.right, e.top + 1}, kButtonDarkShadow);
    frame.Fill({e.left, e.bottom - 1, e.right, e.bottom}, kButtonDarkShadow);
    frame.Fill({e.left, e.top, e.left + 1, e.bottom}, kButtonDarkShadow);
    frame.Fill({e.right - 1, e.top, e.right, e.bottom}, kButtonDarkShadow);
    e = {e.left + 1, e.top + 1, e.right - 1, e.bottom - 1};
  }
  if (pressed) {
    hline(e.left, e.right, e.top, kButtonShadow);
    hline(e.left, e.right, e.bottom - 1, kButtonShadow);
    vline(e.left, e.top, e.bottom, kButtonShadow);
    vline(e.right - 1, e.top, e.bottom, kButtonShadow);
  } else {
    // Raised look: highlight on the top and left, dark shadow on the bottom and right, and a
    // shadow line just inside that.
    hline(e.left, e.right - 1, e.top, kButtonHighlight);
    vline(e.left, e.top, e.bottom - 1, kButtonHighlight);
    hline(e.left, e.right, e.bottom - 1, kButtonDarkShadow);
    vline(e.right - 1, e.top, e.bottom, kButtonDarkShadow);
    hline(e.left + 1, e.right - 1, e.bottom - 2, kButtonShadow);
    vline(e.right - 2, e.top + 1, e.bottom - 1, kButtonShadow);
  }
  auto face = Fonts().Face(font.name, font.pixelHeight, font.bold);
  const std::u32string text = Utf8ToUtf32(caption);
  const int w = face->Measure(text), h = face->CellHeight();
  const int shift = pressed ? 1 : 0;
  // The caption is centred and moves one pixel down and right when pressed. For example, a width
  // of 75 and a caption width of 30 gives x = left + 22, or left + 23 when pressed.
  const int x = r.left + (r.Width() - w) / 2 + shift, y = r.top + (r.Height() - h) / 2 + shift;
  if (enabled) {
    face->Draw(frame, x, y, text, kWindowText);
  } else {  // the engraved look of a disabled caption
    // The highlight copy one pixel down and right, under the gray caption, makes the engraving.
    face->Draw(frame, x + 1, y + 1, text, kButtonHighlight);
    face->Draw(frame, x, y, text, kGrayText);
  }
  if (focused) {
    // The dotted focus rectangle sits 4 pixels in, unless the caption reaches
    // that far (the narrow "Ab." button): then it goes round the caption's ink,
    // as far out as the bevel lets it, so that no dot lands on a letter.
    Rect f{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
    // The area within the bevel: a pressed bevel is one pixel on each side, a raised one two
    // pixels on the right and bottom.
    const Rect inside = pressed ? Rect{e.left + 1, e.top + 1, e.right - 1, e.bottom - 1}
                                : Rect{e.left + 1, e.top + 1, e.right - 2, e.bottom - 2};
    // The caption's box, one pixel wider and taller to include the engraving's offset copy,
    // clipped to the area within the bevel.
    const Rect cell{std::max(x, inside.left), std::max(y, inside.top), std::min(x + w + 1, inside.right),
                    std::min(y + h + 1, inside.bottom)};
    // ink starts inverted so that the first non-face pixel sets it; if no ink is found it stays
    // inverted and the test below fails.
    Rect ink{cell.right, cell.bottom, cell.left, cell.top};
    for (int py = cell.top; py < cell.bottom; ++py)
      for (int px = cell.left; px < cell.right; ++px)
        if (frame.Pixel(px, py) != kButtonFace) {
          ink = {std::min(ink.left, px), std::min(ink.top, py), std::max(ink.right, px + 1), std::max(ink.bottom, py + 1)};
        }
    if (ink.left < ink.right) {
      // The rectangle keeps at least two pixels clear of the ink but never leaves the area within
      // the bevel. For example, with f.left = left+4 and ink at left+5, min gives left+3, which
      // max keeps if the inside starts at or before it.
      f = {std::max(std::min(f.left, ink.left - 2), inside.left), std::max(std::min(f.top, ink.top - 2), inside.top),
           std::min(std::max(f.right, ink.right + 2), inside.right),
           std::min(std::max(f.bottom, ink.bottom + 2), inside.bottom)};
    }
    // The dots start at f.left and f.top and step by two, so the corners' dots depend on the
    // rectangle's size.
    for (int px = f.left; px < f.right; px += 2) {  // every other pixel
      frame.SetPixel(px, f.top, kBlack);
      frame.SetPixel(px, f.bottom - 1, kBlack);
    }
    for (int py = f.top; py < f.bottom; py += 2) {
      frame.SetPixel(f.left, py, kBlack);
      frame.SetPixel(f.right - 1, py, kBlack);
    }
  }
}

}  // namespace platform
