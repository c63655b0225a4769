// Top-level windows and the controls on them, drawn by our own code into each
// window's framebuffer in the classic desktop look. Backends only show the
// framebuffers and deliver input.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/types.h"

namespace platform {

class TopLevelWindow;

// Classic desktop colours.
constexpr Color kButtonFace = 0xC0C0C0;
constexpr Color kButtonHighlight = 0xFFFFFF;
constexpr Color kButtonShadow = 0x808080;
constexpr Color kButtonDarkShadow = 0x000000;
constexpr Color kWindowText = 0x000000;
constexpr Color kGrayText = 0x808080;

struct FontSpec {
  std::string name;
  int pixelHeight = 12;  // em height
  bool bold = false;
};

class Control {
 public:
  Control(TopLevelWindow& owner, std::string name, Rect bounds);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  Rect Bounds() const { return bounds_; }
  TopLevelWindow& Owner() const { return owner_; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order) { tabOrder_ = order; }

  // Windowed controls (buttons) take focus and lie above graphic ones (images).
  virtual bool Windowed() const { return false; }
  bool CanFocus() const { return Windowed() && visible_ && enabled_; }

  // Draws the control onto its window's frame. Every pixel of the bounds inside
  // `clip` must come out right; nothing outside PaintedArea(clip) may change.
  virtual void Paint(Bitmap& frame, Rect clip) = 0;
  // What Paint(frame, clip) may overwrite: the whole bounds, unless the control
  // can draw just a part of itself.
  virtual Rect PaintedArea(Rect clip) const { (void)clip; return bounds_; }
  virtual void MouseDown() {}
  virtual void MouseUp(bool inside) { (void)inside; }
  virtual void KeyDown(Key) {}
  virtual void KeyUp(Key) {}
  virtual void FocusChanged(bool focused) { (void)focused; }

 protected:
  void Invalidate();

 private:
  TopLevelWindow& owner_;
  std::string name_;
  Rect bounds_;
  bool visible_ = true;
  bool enabled_ = true;
  int tabOrder_ = -1;
};

class TopLevelWindow {
 public:
  enum class Kind { kForm, kMessageBox };
  TopLevelWindow(std::string name, Kind kind, std::string caption, int clientWidth, int clientHeight);
  virtual ~TopLevelWindow();
  TopLevelWindow(const TopLevelWindow&) = delete;
  TopLevelWindow& operator=(const TopLevelWindow&) = delete;

  WindowHandle Handle() const { return handle_; }
  const std::string& Name() const { return name_; }
  Kind WindowKind() const { return kind_; }
  const std::string& Caption() const { return caption_; }
  int ClientWidth() const { return frame_.Width(); }
  int ClientHeight() const { return frame_.Height(); }
  // Screen position of the client area's top left, in unscaled pixels.
  int Left() const { return left_; }
  int Top() const { return top_; }
  void SetPosition(int left, int top) { left_ = left; top_ = top; }

  // Shows the window (the backend makes its native window) and schedules a paint.
  void Show();
  bool Shown() const { return shown_; }
  // Asks the window to close, as its close box does.
  void RequestClose();
  // Called for a close request; the default closes the window.
  std::function<void()> onCloseRequest;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // Controls, in creation order. Owned by whoever made them.
  const std::vector<Control*>& Controls() const { return controls_; }
  Control* Find(const std::string& name) const;
  Control* Focus() const { return focus_; }
  void SetFocus(Control* control);
  // Moves the focus to the next (or previous) control in tab order.
  void Tab(bool backwards);
  // The control that takes the focus when the window opens (lowest tab order).
  void FocusFirst();

  // Marks the whole client area (or a part of it) to be repainted. A part that
  // is empty still asks for a paint, one with nothing to draw again.
  void Invalidate() { invalid_ = Rect{0, 0, frame_.Width(), frame_.Height()}; }
  void Invalidate(Rect r);
  bool Dirty() const { return invalid_.has_value(); }
  // Repaints at once whatever is invalid (the desktop's "update window"), and
  // presents the frame with the rectangle that may have changed.
  void PaintNow();
  const Bitmap& Frame() const { return frame_; }

  virtual void HandleInput(const InputEvent& event);

 protected:
  // Draws everything below the controls. Every pixel inside `area` must come out
  // right; nothing outside it may change.
  virtual void PaintBackground(Bitmap& frame, Rect area);
  void Close();

 private:
  friend class Control;
  Control* HitTest(int x, int y) const;

  std::string name_;
  Kind kind_;
  std::string caption_;
  Bitmap frame_;
  WindowHandle handle_ = 0;
  int left_ = 0, top_ = 0;
  bool shown_ = false;
  bool enabled_ = true;
  // The union of what was invalidated since the last paint; none when no paint is due.
  std::optional<Rect> invalid_ = Rect{0, 0, frame_.Width(), frame_.Height()};
  std::vector<Control*> controls_;
  Control* focus_ = nullptr;
  Control* capture_ = nullptr;
};

// A picture control: shows a bitmap, stretched to its bounds or at its top left.
// Drawing goes onto the bitmap in the picture's current style.
struct DrawStyle {
  std::string fontName;
  int fontPoints = 9;
  Color fontColor = kWindowText;
  Color fillColor = kWhite;
  Color outlineColor = kBlack;
  // What every freshly loaded picture starts with.
  static DrawStyle Fresh();
};

class ImageControl final : public Control {
 public:
  ImageControl(TopLevelWindow& owner, std::string name, Rect bounds, bool stretch);

  // Replaces the picture with a BMP file and restarts the fresh style. Throws
  // std::runtime_error naming the file; the old picture stays on failure.
  void LoadPicture(const std::string& path);
  bool HasPicture() const { return !picture_.Empty(); }
  // The picture; drawing before any load gets a blank one of the control's size.
  Bitmap& Picture();
  DrawStyle& Style() { return style_; }

  // Drawing on the picture in its style.
  void TextOut(int x, int y, const std::string& text);
  void FillRect(Rect box);
  void FillEllipse(Rect box);
  void StretchFrom(ImageControl& source, Rect sourceRect, Rect destRect);

  void Paint(Bitmap& frame, Rect clip) override;
  Rect PaintedArea(Rect clip) const override { return Intersection(clip, Bounds()); }

 private:
  void TraceShape(const char* ev, Rect box);
  // Where the control shows the picture's rectangle `r`, rounded outward.
  Rect OnScreen(Rect r) const;
  // Repaints the part of the control that shows the picture's rectangle `r`.
  void PictureChanged(Rect r);
  bool stretch_;
  Bitmap picture_;
  DrawStyle style_ = DrawStyle::Fresh();
};

class PushButton final : public Control {
 public:
  // `shown`: what the button shows for its caption, when not the caption itself
  // (a translation; the program compares the caption).
  PushButton(TopLevelWindow& owner, std::string name, Rect bounds, std::string caption, FontSpec font,
             std::string shown = {});

  const std::string& Caption() const { return caption_; }
  const std::string& ShownCaption() const { return shown_; }
  void SetCaption(const std::string& caption) { SetCaption(caption, caption); }
  void SetCaption(const std::string& caption, const std::string& shown);
  void SetEnabled(bool enabled) override;
  std::function<void()> onClick;
  // Clicks as a player would: what the mouse-up or the key-up does.
  void Click();

  bool Windowed() const override { return true; }
  void Paint(Bitmap& frame, Rect clip) override;
  void MouseDown() override;
  void MouseUp(bool inside) override;
  void KeyDown(Key key) override;
  void KeyUp(Key key) override;
  void FocusChanged(bool focused) override;

 private:
  std::string caption_;
  std::string shown_;
  FontSpec font_;
  bool pressed_ = false;
};

// Draws a classic raised (or pressed) button face with its caption.
void PaintButtonFace(Bitmap& frame, Rect r, const std::string& caption, const FontSpec& font, bool pressed,
                     bool focused, bool enabled, bool isDefault);

}  // namespace platform
