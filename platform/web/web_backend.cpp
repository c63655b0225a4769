#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <iostream>

#include "platform/block_fonts.h"
#include "platform/event_loop.h"
#include "platform/glyph_atlas.h"
#include "platform/message_box.h"
#include "platform/web/web_input.h"
#include "platform/web/web_page.h"
#include "platform/web/web_sequencer.h"
#include "platform/web/web_wave_out.h"
#include "platform/widgets.h"

namespace platform {
namespace {

// The loop waits in slices no longer than this: input arrives through the
// page's handlers while the program sleeps, and a slice's end is when it is seen.
constexpr std::uint32_t kWaitSliceMs = 8;

// Short sleeps wait without giving the page back, but never for longer than
// this in all since it was last given back (see SleepMs).
constexpr std::uint32_t kSpinMaxMs = 4;
constexpr double kYieldEveryMs = 8;

constexpr int kFormCanvas = 0;
constexpr int kBoxCanvas = 1;

int CanvasOf(const TopLevelWindow& window) {
  return window.WindowKind() == TopLevelWindow::Kind::kMessageBox ? kBoxCanvas : kFormCanvas;
}

// The desktop's fonts, as drawn into the atlas at build time. Without the atlas
// the story still plays, its text in blocks, and the console says why.
std::unique_ptr<FontEngine> PageFonts(const std::string& atlas) {
  if (!atlas.empty()) {
    try {
      return std::make_unique<AtlasFonts>(LoadGlyphAtlas(atlas));
    } catch (const std::exception& e) {
      std::cerr << "orvan4: " << e.what() << "; the text is drawn in blocks\n";
    }
  }
  return std::make_unique<BlockFonts>();
}

}  // namespace

WebBackend::WebBackend(WebOptions options)
    : options_(std::move(options)),
      fonts_(PageFonts(options_.glyphAtlas)),
      wave_(std::make_unique<WebWaveOut>()),
      music_(std::make_unique<WebSequencer>(options_.musicUrl)) {
  orvan_page_init(ApplicationTitle().c_str());
  music_->Prefetch(options_.musicOrder);
  web_input::Listen(*this);
}

WebBackend::~WebBackend() { web_input::Stop(); }

std::uint32_t WebBackend::NowMs() { return static_cast<std::uint32_t>(Now()); }
std::uint64_t WebBackend::Now() const { return static_cast<std::uint64_t>(emscripten_get_now()); }

// The page's thread goes back to the browser meanwhile: it draws, plays and
// queues input, none of which the program sees until the sleep is over.
//
// Giving the page back and taking it again costs about a millisecond, which an
// animation drawn with a 1 ms sleep between frames (the explosions) would pay
// every frame, running at half speed. So a short sleep that follows closely on
// the last one waits here instead, and the page is given back about once a
// display frame: the animation is seen and keeps the desktop's pace.
void WebBackend::SleepMs(std::uint32_t ms) {
  const double now = emscripten_get_now();
  if (ms <= kSpinMaxMs && now - lastYield_ < kYieldEveryMs) {
    while (emscripten_get_now() < now + ms) {
    }
    return;
  }
  Yield(ms);
}

void WebBackend::Yield(std::uint32_t ms) {
  orvan_page_sleep(ms);
  lastYield_ = emscripten_get_now();
}

bool WebBackend::WaitForEvents(std::optional<std::uint32_t> deadline) {
  deadline = AskPlayer(deadline);
  if (!input_.empty()) return true;
  const std::uint64_t now = Now();
  std::uint32_t wait = kWaitSliceMs;
  if (const auto delivery = wave_->NextDeliveryMs()) wait = std::min(wait, *delivery);
  if (const auto musicEnd = music_->EndPieces(now)) wait = static_cast<std::uint32_t>(std::min<std::uint64_t>(wait, *musicEnd - now));
  if (deadline) {
    const auto ahead = static_cast<std::int32_t>(*deadline - static_cast<std::uint32_t>(now));
    wait = std::min(wait, static_cast<std::uint32_t>(std::max(ahead, 0)));
  }
  Yield(wait);  // even 0 lets the browser run its handlers
  music_->EndPieces(Now());
  return true;
}

void WebBackend::DeliverFinished() { wave_->DeliverFinished(); }

void WebBackend::TakeInput(std::vector<InputEvent>& out) {
  out.insert(out.end(), input_.begin(), input_.end());
  input_.clear();
}

TopLevelWindow* WebBackend::OnCanvas(int canvas) const {
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
    if (CanvasOf(**it) == canvas) return *it;
  return nullptr;
}

void WebBackend::WindowShown(TopLevelWindow& window) {
  windows_.push_back(&window);
  shown_[CanvasOf(window)] = {};
  orvan_page_show_window(CanvasOf(window), window.ClientWidth(), window.ClientHeight(), window.Caption().c_str());
}

void WebBackend::WindowClosed(TopLevelWindow& window) {
  const bool wasOnTop = OnCanvas(CanvasOf(window)) == &window;
  std::erase(windows_, &window);
  if (pressedOn_ == &window) pressedOn_ = nullptr;
  if (!wasOnTop || CanvasOf(window) != kBoxCanvas) return;
  // The box canvas shows the box under it again, or goes.
  shown_[kBoxCanvas] = {};
  if (TopLevelWindow* under = OnCanvas(kBoxCanvas)) {
    orvan_page_show_window(kBoxCanvas, under->ClientWidth(), under->ClientHeight(), under->Caption().c_str());
    PresentWhole(*under);
  } else {
    orvan_page_hide_box();
  }
}

void WebBackend::PresentWhole(TopLevelWindow& window) {
  Present(window, {0, 0, window.ClientWidth(), window.ClientHeight()});
}

void WebBackend::Present(TopLevelWindow& window, Rect damaged) {
  const int canvas = CanvasOf(window);
  if (OnCanvas(canvas) != &window) return;  // hidden under a newer box
  const Bitmap& frame = window.Frame();
  // Only what differs from the canvas is sent: a small change (an explosion
  // growing by a pixel) costs the page little.
  Shown& shown = shown_[canvas];
  if (shown.window != &window) {
    shown.window = &window;
    shown.frame.Forget();
  }
  const std::vector<Rect> changed = shown.frame.ToSend(frame, damaged);
  for (const Rect& r : changed) {
    rgba_.resize(static_cast<std::size_t>(r.Width()) * static_cast<std::size_t>(r.Height()) * 4);
    std::uint8_t* out = rgba_.data();
    for (int y = r.top; y < r.bottom; ++y)
      for (const Color* c = frame.Row(y) + r.left; c != frame.Row(y) + r.right; ++c) {
        *out++ = static_cast<std::uint8_t>(*c >> 16);
        *out++ = static_cast<std::uint8_t>(*c >> 8);
        *out++ = static_cast<std::uint8_t>(*c);
        *out++ = 0xFF;
      }
    orvan_page_draw(canvas, rgba_.data(), r.left, r.top, r.Width(), r.Height());
  }
  shown.frame.Sent(frame, changed);
}

ScreenSize WebBackend::Screen() { return {orvan_page_width(), orvan_page_height()}; }

WaveOutSystem& WebBackend::WaveOut() { return *wave_; }
Sequencer& WebBackend::Music() { return *music_; }

// ---- Input --------------------------------------------------------------------

void WebBackend::Mouse(InputEvent::Kind kind, TopLevelWindow& window, int x, int y) {
  InputEvent e;
  e.kind = kind;
  e.window = window.Handle();
  e.x = x;
  e.y = y;
  input_.push_back(e);
}

namespace {
// orvan_page_point's packing: each coordinate offset by 0x8000 in 16 bits.
int Unpack(std::uint32_t packed, int shift) { return static_cast<int>((packed >> shift) & 0xFFFF) - 0x8000; }
}  // namespace

void WebBackend::PointerDown(int canvas, double clientX, double clientY) {
  TopLevelWindow* window = OnCanvas(canvas);
  if (!window) return;
  const std::uint32_t at = orvan_page_point(canvas, clientX, clientY);
  pressedOn_ = window;
  Mouse(InputEvent::Kind::kMouseDown, *window, Unpack(at, 0), Unpack(at, 16));
}

// A release goes to the window the press went down on, wherever it is: a press
// dragged off a button and let go lets the button up without clicking it.
void WebBackend::PointerUp(double clientX, double clientY) {
  TopLevelWindow* window = pressedOn_;
  pressedOn_ = nullptr;
  if (!window) return;
  const std::uint32_t at = orvan_page_point(CanvasOf(*window), clientX, clientY);
  Mouse(InputEvent::Kind::kMouseUp, *window, Unpack(at, 0), Unpack(at, 16));
}

// Keys go to the newest window: the open box, else the form.
void WebBackend::KeyEvent(bool down, Key key, bool shift) {
  if (windows_.empty()) return;
  InputEvent e;
  e.kind = down ? InputEvent::Kind::kKeyDown : InputEvent::Kind::kKeyUp;
  e.key = key;
  e.shift = shift;
  e.window = (OnCanvas(kBoxCanvas) ? OnCanvas(kBoxCanvas) : windows_.back())->Handle();
  input_.push_back(e);
}

void WebBackend::CloseBoxPressed() {
  if (TopLevelWindow* box = OnCanvas(kBoxCanvas)) RequestClose(*box);
}

// ---- The player's seat ------------------------------------------------------------

bool WebBackend::Deliver(const InputEvent& event) {
  input_.push_back(event);
  return true;
}

// The player waits for the page's first gesture, as a person would have to: its
// story is to be heard, and its cues on time.
bool WebBackend::PlayerMayAct() const { return orvan_page_audio_ready() != 0; }

// For whoever watches the console: the story is over.
void WebBackend::PlayerFinished() { orvan_page_log("orvan-auto finished"); }

}  // namespace platform
