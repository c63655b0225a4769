/*
 * Shows modal boxes. ShowMessageBox measures the text's lines in the box font and sizes a window
 * around them, the optional stop icon and a centred OK button. It then disables every enabled
 * top-level window and runs the event loop until the box closes through OK, a close request, Enter
 * or Escape. The box window paints its icon and text in PaintBackground and keeps its icon and
 * text so that ContentsOfBox can report them. The caption is the title last set through
 * SetApplicationTitle before the box is made.
 */
#include "platform/message_box.h"

#include <algorithm>
#include <vector>

#include "platform/backend.h"
#include "platform/event_loop.h"
#include "platform/font.h"
#include "platform/trace.h"
#include "platform/utf8.h"
#include "platform/widgets.h"

namespace platform {
namespace {

std::string g_title;

const FontSpec kBoxFont{"ＭＳ Ｐゴシック", 12, false};
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

// A carriage return, a line feed, or the pair CR LF each end one line, so "a\r\n\nb" gives "a", ""
// and "b". Empty text still gives one empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

void DrawStopIcon(Bitmap& frame, int x, int y) {
  DrawEllipse(frame, {x, y, x + kIconSize, y + kIconSize}, 0xFF0000, 0x800000);
  // A white cross, three pixels thick, spans rows 9 to 22 of the red disc.
  for (int i = 9; i < 23; ++i)
    for (int w = -1; w <= 1; ++w) {
      frame.SetPixel(x + i + w, y + i, kWhite);
      frame.SetPixel(x + kIconSize - 1 - i + w, y + i, kWhite);
    }
}

class MessageBoxWindow final : public TopLevelWindow {
 public:
  MessageBoxWindow(BoxIcon icon, const std::string& text, int width, int height, int textX, int textY, int buttonY)
      : TopLevelWindow("box", Kind::kMessageBox, g_title, width, height),
        contents_{icon, text},
        lines_(SplitLines(text)),
        textX_(textX),
        textY_(textY),
        ok_(*this, "OK", {(width - kButtonWidth) / 2, buttonY, (width - kButtonWidth) / 2 + kButtonWidth,
                          buttonY + kButtonHeight},
            kBoxButtonCaption, kBoxFont) {
    ok_.SetTabOrder(0);
    ok_.onClick = [this] { closed_ = true; };
    onCloseRequest = [this] { closed_ = true; };
  }

  bool Closed() const { return closed_; }
  const BoxContents& Contents() const { return contents_; }

  void HandleInput(const InputEvent& e) override {
    // Enter and Escape close the box whatever has focus, before the window's own handling sees the
    // key.
    if (e.kind == InputEvent::Kind::kKeyDown && (e.key == Key::kEscape || e.key == Key::kEnter)) {
      closed_ = true;
      return;
    }
    TopLevelWindow::HandleInput(e);
  }

 protected:
  void PaintBackground(Bitmap& frame, Rect area) override {
    // The icon and the text are drawn whole, aside, and only the area is taken:
    // outside it the frame may hold a button that is not being drawn again.
    Bitmap whole(frame.Width(), frame.Height());
    TopLevelWindow::PaintBackground(whole, {0, 0, whole.Width(), whole.Height()});
    if (contents_.icon == BoxIcon::kStop) DrawStopIcon(whole, kMargin, kMargin);
    auto face = Fonts().Face(kBoxFont.name, kBoxFont.pixelHeight, kBoxFont.bold);
    int y = textY_;
    for (const std::string& line : lines_) {
      face->Draw(whole, textX_, y, Utf8ToUtf32(line), kWindowText);
      y += face->CellHeight();
    }
    StretchCopy(whole, area, frame, area);
  }

 private:
  BoxContents contents_;
  std::vector<std::string> lines_;
  int textX_, textY_;
  PushButton ok_;
  bool closed_ = false;
};

}  // namespace

std::optional<BoxContents> ContentsOfBox(const TopLevelWindow& window) {
  if (const auto* box = dynamic_cast<const MessageBoxWindow*>(&window)) return box->Contents();
  return std::nullopt;
}

const FontSpec& BoxFont() { return kBoxFont; }

void SetApplicationTitle(const std::string& title) { g_title = title; }
const std::string& ApplicationTitle() { return g_title; }

void ShowMessageBox(const std::string& text, BoxIcon icon) {
  trace::Event("box").Str("kind", icon == BoxIcon::kStop ? "error" : "message").Str("text", text);

  // Lay the box out around its text, as the desktop's message box does.
  const std::vector<std::string> lines = SplitLines(text);
  auto face = Fonts().Face(kBoxFont.name, kBoxFont.pixelHeight, kBoxFont.bold);
  int textWidth = 0;
  for (const std::string& line : lines) textWidth = std::max(textWidth, face->Measure(Utf8ToUtf32(line)));
  const int textHeight = face->CellHeight() * static_cast<int>(lines.size());
  const int iconSpace = icon == BoxIcon::kStop ? kIconSize + kMargin : 0;
  const int textX = kMargin + iconSpace + (icon == BoxIcon::kStop ? 0 : 4);
  const int contentHeight = std::max(textHeight, icon == BoxIcon::kStop ? kIconSize : 0);
  const int textY = kMargin + (contentHeight - textHeight) / 2 + 4;
  const int width = std::max({textX + textWidth + kMargin + 4, kButtonWidth + 2 * kMargin, 120});
  const int buttonY = kMargin + contentHeight + 8 + kMargin;
  const int height = buttonY + kButtonHeight + kMargin - 2;

  // Every other top-level window is disabled while the box is open.
  std::vector<WindowHandle> disabled;
  // Only windows enabled now are disabled and remembered, so windows that were already disabled
  // stay disabled afterwards.
  for (TopLevelWindow* w : Loop().TopLevels())
    if (w->Enabled()) {
      w->SetEnabled(false);
      disabled.push_back(w->Handle());
    }

  {
    // The box lives in this block so that it is destroyed before the other windows are enabled
    // again.
    MessageBoxWindow box(icon, text, width, height, textX, textY, buttonY);
    const ScreenSize screen = CurrentBackend().Screen();
    // Centred on the backend's screen, not on any owner window.
    box.SetPosition((screen.width - width) / 2, (screen.height - height) / 2);
    box.FocusFirst();
    box.Show();
    Loop().RunUntil([&box] { return box.Closed(); });
  }
  for (WindowHandle h : disabled)  // a window may have gone while the box was open
    if (TopLevelWindow* w = Loop().TopLevel(h)) w->SetEnabled(true);
  trace::Event("box_closed");
}

std::string ErrorBoxText(const std::string& message) {
  const std::u32string chars = Utf8ToUtf32(message);
  // A full stop is added only when the last character's code is above '.': "failed" becomes
  // "failed.", while text ending in '!' or '.' is left as it is.
  if (!chars.empty() && chars.back() > U'.') return message + ".";
  return message;
}

void ShowErrorBox(const std::string& message) { ShowMessageBox(ErrorBoxText(message), BoxIcon::kStop); }

}  // namespace platform
