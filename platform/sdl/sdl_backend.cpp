#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>

#include "platform/no_music.h"
#include "platform/sdl/audio_output.h"
#include "platform/sdl/fluid_sequencer.h"
#include "platform/sdl/freetype_fonts.h"
#include "platform/sdl/program_ending.h"
#include "platform/sdl/scaled_copy.h"
#include "platform/sdl/sdl_wave_out.h"
#include "platform/sdl/window_frame.h"
#include "platform/sdl/x11_desktop.h"
#include "platform/app_icon.h"
#include "platform/event_loop.h"
#include "platform/shown_frame.h"
#include "platform/widgets.h"

namespace platform {
namespace {

// Where the loop waits through SDL (not on X11, see x11::WaitForInput), it looks
// round at least this often: a post from another thread or a signal cannot end
// SDL's wait.
constexpr std::int32_t kIdleWakeMs = 100;

// The program's icon on a window, before it is mapped, so that the window
// manager has it from the start. SDL keeps its own copy of the pixels.
void ShowApplicationIcon(SDL_Window* window) {
  const Bitmap& icon = ApplicationIcon();
  if (icon.Empty()) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Color*>(icon.Pixels().data()), icon.Width(),
                                                            icon.Height(), 32, icon.Width() * 4,
                                                            SDL_PIXELFORMAT_RGB888);
  if (!surface) return;  // a window without an icon is still a window
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace

struct SdlBackend::NativeWindow {
  SDL_Window* window = nullptr;
  SDL_Surface* frame = nullptr;  // the framebuffer, wrapped without copying
  TopLevelWindow* owner = nullptr;
  x11::WindowId xid = 0;  // to recognise the window when another program destroys it
  bool lost = false;      // destroyed by another program: nothing more is sent to it
  // What the window shows now, to send only what a new frame changes; the whole
  // frame goes when the display lost our pixels or the window's surface is new.
  ShownFrame shown;
  SDL_Surface* shownOn = nullptr;
  // In the window the picture fills it at the program's scale; in fullscreen it
  // is shown at the largest whole scale the screen holds, centred on black.
  bool fullscreen = false;
  Placement placed;  // as last presented, which is where clicks are mapped back
  ~NativeWindow() {
    if (frame) SDL_FreeSurface(frame);
    if (window && lost) x11::BeforeDestroyingLostWindow(window);
    if (window) SDL_DestroyWindow(window);
  }
};

SdlBackend::SdlBackend(SdlOptions options) : options_(std::move(options)) {
  // Termination signals are ours to handle (program_ending.h): SDL's handlers
  // would only post a quit event, which a busy or blocked loop never reads.
  ending::InstallSignalHandlers();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  x11::InstallErrorHandlers();  // the handler SDL puts back when it shuts down
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Our frames are small and drawn by us: the plain window surface is enough, and
  // keeps a GPU driver stack (tens of megabytes) out of the process.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("cannot open the display: ") + SDL_GetError());
  RefuseInvisibleDisplay();
  x11::InstallErrorHandlers();  // in place of SDL's, which ends the process
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // to hear of our windows being destroyed

  if (options_.scale > 0) scale_ = options_.scale;  // otherwise the first form decides (WindowShown)
  fonts_ = std::make_unique<FreeTypeFonts>();
  audio_ = std::make_unique<AudioOutput>(options_.sound ? AudioOutput::Kind::kDevice : AudioOutput::Kind::kSilent);
  wave_ = std::make_unique<SdlWaveOut>(*audio_);
  if (options_.sound) {
    auto fluid = std::make_unique<FluidSequencer>(options_.soundFont, audio_.get());
    fluid_ = fluid.get();
    music_ = std::move(fluid);
  } else {
    music_ = std::make_unique<NoMusic>();
  }
}

// Without a display SDL falls back to drivers that show nothing: a window there
// would play unseen for good, or wait on a box nobody can see. They are for
// whoever asks for them by name (tests, SDL_VIDEODRIVER=dummy).
void SdlBackend::RefuseInvisibleDisplay() {
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "offscreen" && driver != "dummy") return;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && driver == asked) return;
  SDL_Quit();
  const auto set = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
  if (set("DISPLAY")) throw std::runtime_error("cannot open a display (DISPLAY=" + std::string(std::getenv("DISPLAY")) +
                                               " cannot be reached)");
  if (set("WAYLAND_DISPLAY"))
    throw std::runtime_error("cannot open a display (WAYLAND_DISPLAY=" + std::string(std::getenv("WAYLAND_DISPLAY")) +
                             " cannot be reached)");
  throw std::runtime_error("cannot open a display (DISPLAY is not set)");
}

SdlBackend::~SdlBackend() {
  music_.reset();
  wave_.reset();
  audio_.reset();
  natives_.clear();
  for (int fd : wakePipe_)
    if (fd >= 0) close(fd);
  fonts_.reset();
  x11::Sync();  // errors of the last requests reach our handler, not Xlib's fatal one
  x11::ReportErrors(lostWindow_);
  SDL_Quit();
}

std::uint32_t SdlBackend::NowMs() { return SDL_GetTicks(); }

void SdlBackend::SleepMs(std::uint32_t ms) { ending::Sleep(ms); }  // cut short when the program is ending

bool SdlBackend::WaitForEvents(std::optional<std::uint32_t> deadline) {
  deadline = AskPlayer(deadline);
  std::optional<std::int32_t> wait;
  if (const auto delivery = wave_->NextDeliveryMs()) wait = static_cast<std::int32_t>(*delivery);
  if (deadline) wait = std::min(wait.value_or(INT32_MAX), static_cast<std::int32_t>(*deadline - SDL_GetTicks()));
  SDL_Event e;
  int got = 0;
  SDL_Window* any = natives_.empty() ? nullptr : natives_.begin()->second->window;
  // TakeInput has just emptied SDL's queue, so only what was queued since (the
  // player's clicks) is there; what reached the display since is what
  // x11::WaitForInput looks for first.
  if (wait.value_or(1) <= 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    got = SDL_PollEvent(&e);
  } else if (x11::WaitForInput(any, wait.value_or(-1), {wakePipe_[0], ending::WakeFd()})) {
    DrainWakePipe();
    got = SDL_PollEvent(&e);
  } else {
    // SDL's wait elsewhere: it cannot be ended from another thread or by a
    // signal, so it is cut into short waits.
    got = SDL_WaitEventTimeout(&e, std::min(wait.value_or(kIdleWakeMs), kIdleWakeMs));
  }
  if (got) Translate(&e);
  AfterEvents(false);
  return true;
}

// Any thread, so no SDL or X call: a byte down our own pipe ends the wait.
void SdlBackend::Wake() {
  if (wakePipe_[1] < 0) return;
  const char byte = 1;
  [[maybe_unused]] const auto written = write(wakePipe_[1], &byte, 1);  // a full pipe is awake already
}

void SdlBackend::DrainWakePipe() {
  char bytes[64];
  while (wakePipe_[0] >= 0 && read(wakePipe_[0], bytes, sizeof bytes) > 0) {
  }
}

void SdlBackend::DeliverFinished() { wave_->DeliverFinished(); }

std::string SdlBackend::AudioFailure() const { return wave_->LastOpenError(); }

void SdlBackend::TakeInput(std::vector<InputEvent>& out) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(&e);
  AfterEvents(true);
  out.insert(out.end(), input_.begin(), input_.end());
  input_.clear();
}

SdlBackend::NativeWindow* SdlBackend::FindNative(std::uint32_t sdlWindowId) {
  SDL_Window* w = SDL_GetWindowFromID(sdlWindowId);
  for (auto& [owner, native] : natives_)
    if (native->window == w) return native.get();
  return nullptr;
}

std::uint32_t SdlBackend::NativeWindowId(TopLevelWindow& window) {
  auto it = natives_.find(&window);
  return it == natives_.end() ? 0 : SDL_GetWindowID(it->second->window);
}

void SdlBackend::Translate(const void* raw) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  InputEvent in;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.button != SDL_BUTTON_LEFT) return;
      NativeWindow* n = FindNative(e.button.windowID);
      if (!n) return;
      in.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::kMouseDown : InputEvent::Kind::kMouseUp;
      in.window = n->owner->Handle();
      // A click on the black around a fullscreen picture lands outside every control.
      const auto back = [](int at, int origin, int scale) { return at < origin ? -1 : (at - origin) / scale; };
      in.x = back(e.button.x, n->placed.x, n->placed.scale);
      in.y = back(e.button.y, n->placed.y, n->placed.scale);
      input_.push_back(in);
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return;
      NativeWindow* n = FindNative(e.key.windowID);
      if (!n) return;
      // F11 and Alt+Enter belong to the window, not to the game.
      if (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))) {
        if (e.type == SDL_KEYDOWN && n->owner->WindowKind() == TopLevelWindow::Kind::kForm) ToggleFullscreen(*n);
        return;
      }
      switch (e.key.keysym.sym) {
        case SDLK_SPACE: in.key = Key::kSpace; break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: in.key = Key::kEnter; break;
        case SDLK_TAB: in.key = Key::kTab; break;
        case SDLK_ESCAPE: in.key = Key::kEscape; break;
        default: return;
      }
      in.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::kKeyDown : InputEvent::Kind::kKeyUp;
      in.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
      in.window = n->owner->Handle();
      input_.push_back(in);
      return;
    }
    case SDL_QUIT:
      // The system asks the program to end (the last window's close box, a logout):
      // leave the loop, so the window's handlers still release what they hold.
      Loop().Quit();
      return;
    case SDL_SYSWMEVENT:
      WindowDestroyed(x11::DestroyedWindow(e.syswm.msg));
      return;
    case SDL_WINDOWEVENT: {
      NativeWindow* n = FindNative(e.window.windowID);
      if (!n) return;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        in.kind = InputEvent::Kind::kCloseRequest;
        in.window = n->owner->Handle();
        input_.push_back(in);
      } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        n->shown.Forget();  // the surface is made anew, empty
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        n->shown.Forget();  // the window system lost our pixels: show the whole last frame again
        Present(*n->owner, {0, 0, n->owner->ClientWidth(), n->owner->ClientHeight()});
      }
      return;
    }
    default:
      return;
  }
}

void SdlBackend::ChooseScale(const TopLevelWindow& form) {
  // The largest whole scale at which the window, frame included, fills at most
  // about four fifths of the usable screen.
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int w = form.ClientWidth(), h = form.ClientHeight();
  scale_ = 1;
  while (w * (scale_ + 1) <= usable.w * 4 / 5 && (h * (scale_ + 1) + 40) <= usable.h * 4 / 5) ++scale_;
}

void SdlBackend::WindowShown(TopLevelWindow& window) {
  if (options_.scale == 0 && !scaleChosen_ && window.WindowKind() == TopLevelWindow::Kind::kForm) {
    ChooseScale(window);
    scaleChosen_ = true;
  }
  auto native = std::make_unique<NativeWindow>();
  native->owner = &window;
  native->placed = {scale_, 0, 0};
  const int w = window.ClientWidth() * scale_, h = window.ClientHeight() * scale_;
  int x = window.Left() * scale_, y = window.Top() * scale_;
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  if (window.WindowKind() == TopLevelWindow::Kind::kMessageBox) {
    x = usable.x + (usable.w - w) / 2;  // centred on the screen
    y = usable.y + (usable.h - h) / 2;
  } else if (x + w > usable.x + usable.w || y + h > usable.y + usable.h) {
    x = static_cast<int>(SDL_WINDOWPOS_CENTERED);
    y = static_cast<int>(SDL_WINDOWPOS_CENTERED);
  }
  native->window = SDL_CreateWindow(window.Caption().c_str(), x, y, w, h, SDL_WINDOW_HIDDEN);
  if (!native->window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  RequestCloseBoxOnly(native->window);  // a fixed frame, as the game's windows always had
  ShowApplicationIcon(native->window);
  native->xid = x11::IdOf(native->window);
  const bool box = window.WindowKind() == TopLevelWindow::Kind::kMessageBox;
  SDL_Window* form = nullptr;  // the window a box stands for
  for (auto& [owner, other] : natives_)
    if (box && owner->WindowKind() == TopLevelWindow::Kind::kForm) form = other->window;
  if (form) x11::MakeModalDialogOf(native->window, form);  // before mapping, for the window manager
  SDL_ShowWindow(native->window);
  if (box) {
    if (form) SDL_SetWindowModalFor(native->window, form);  // the same, on other video drivers
    SDL_RaiseWindow(native->window);
  }
  NativeWindow& shown = *native;
  natives_[&window] = std::move(native);
  if (options_.fullscreen && !box) ToggleFullscreen(shown);
  // The title is up: the sound font loads meanwhile, so the first piece need not wait for it.
  if (fluid_ && window.WindowKind() == TopLevelWindow::Kind::kForm) fluid_->Preload();
}

void SdlBackend::WindowClosed(TopLevelWindow& window) { natives_.erase(&window); }

void SdlBackend::ToggleFullscreen(NativeWindow& n) {
  // The desktop's own fullscreen: the display mode stays, the window covers it,
  // and leaving gives the window its old size back.
  if (SDL_SetWindowFullscreen(n.window, n.fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
  n.fullscreen = !n.fullscreen;
  n.shown.Forget();
  Present(*n.owner, {0, 0, n.owner->ClientWidth(), n.owner->ClientHeight()});
}

SdlBackend::Placement SdlBackend::PlacementOf(TopLevelWindow& window) const {
  auto it = natives_.find(&window);
  return it == natives_.end() ? Placement{scale_, 0, 0} : it->second->placed;
}

void SdlBackend::Present(TopLevelWindow& window, Rect damaged) {
  auto it = natives_.find(&window);
  if (it == natives_.end()) return;
  NativeWindow& n = *it->second;
  if (n.lost) return;
  const Bitmap& frame = window.Frame();
  if (!n.frame) {
    n.frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Color*>(frame.Pixels().data()), frame.Width(),
                                                 frame.Height(), 32, frame.Width() * 4, SDL_PIXELFORMAT_RGB888);
  }
  SDL_Surface* screen = SDL_GetWindowSurface(n.window);
  if (!n.frame || !screen) {
    n.shown.Forget();  // this frame's changes are not shown: the next Present sends everything
    return;
  }
  Placement place{scale_, 0, 0};
  if (n.fullscreen) {
    place.scale = std::max(1, std::min(screen->w / frame.Width(), screen->h / frame.Height()));
    place.x = std::max(0, (screen->w - frame.Width() * place.scale) / 2);
    place.y = std::max(0, (screen->h - frame.Height() * place.scale) / 2);
  }
  // A new surface, or the picture in another place, holds nothing of ours;
  // otherwise the surface holds what was shown, all but what changed.
  if (screen != n.shownOn || place != n.placed) n.shown.Forget();
  const bool whole = n.shown.WholeNext(frame);
  const std::vector<Rect> changed = n.shown.ToSend(frame, damaged);
  if (changed.empty()) return;
  // Our own enlarging copy where the display's pixels are laid out as ours (the
  // usual 24-bit X display): unlike SDL's scaler it skips what the display holds already.
  const int s = place.scale;
  const bool sameLayout = screen->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(screen) &&
                          screen->w >= place.x + frame.Width() * s && screen->h >= place.y + frame.Height() * s;
  std::vector<SDL_Rect> sent;
  sent.reserve(changed.size() + 1);
  if (whole && n.fullscreen) {  // the border around the picture
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    sent.push_back({0, 0, screen->w, screen->h});
  }
  for (const Rect& r : changed) {
    SDL_Rect dst{place.x + r.left * s, place.y + r.top * s, r.Width() * s, r.Height() * s};
    if (sameLayout) {
      auto* topLeft = static_cast<std::uint8_t*>(screen->pixels) + place.y * screen->pitch + place.x * 4;
      CopyScaled(frame, r, s, topLeft, screen->pitch, whole ? nullptr : &n.shown.Picture());
    } else {
      SDL_Rect src{r.left, r.top, r.Width(), r.Height()};
      SDL_BlitScaled(n.frame, &src, screen, &dst);  // nearest neighbour: crisp pixels
    }
    sent.push_back(dst);
  }
  SDL_UpdateWindowSurfaceRects(n.window, sent.data(), static_cast<int>(sent.size()));
  n.shown.Sent(frame, changed);
  n.shownOn = screen;
  n.placed = place;
}

// ---- Ending on request from outside ------------------------------------------

void SdlBackend::AfterEvents(bool allTaken) {
  // Errors are reported only once every waiting event has been translated: the
  // news that a window was destroyed under us comes before the errors it causes.
  if (allTaken) x11::ReportErrors(lostWindow_);
  if (ending::Status() != 0) Loop().Quit();
}

void SdlBackend::WindowDestroyed(std::uintptr_t xid) {
  if (xid == 0) return;
  for (auto& [owner, native] : natives_) {
    if (native->xid != xid || native->lost) continue;
    native->lost = true;
    if (lostWindow_) continue;
    lostWindow_ = true;
    std::fputs("orvan4: a window of the game was destroyed by another program; ending\n", stderr);
    ending::Begin(1);
    Loop().Quit();
  }
}

int SdlBackend::ExitStatus() const { return ending::Status(); }

ScreenSize SdlBackend::Screen() {
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  return {usable.w / scale_, usable.h / scale_};
}

FontEngine& SdlBackend::Fonts() { return *fonts_; }
WaveOutSystem& SdlBackend::WaveOut() { return *wave_; }
Sequencer& SdlBackend::Music() { return *music_; }

}  // namespace platform
