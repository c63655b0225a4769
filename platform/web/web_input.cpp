/*
 * Turns the page's mouse, touch and keyboard events into calls on one WebBackend, which is held in
 * a file-level pointer that every callback uses. Presses are taken on each of the two canvases,
 * with the canvas's index (0 the form, 1 the box) carried as the callback's user data. Releases
 * are taken on the whole document, so a press that ends off the canvas still arrives. Listen
 * registers every handler and Stop registers them again with null handlers, which removes them.
 */
#include "platform/web/web_input.h"

#include <emscripten/html5.h>

#include <cstring>

#include "platform/web/web_backend.h"

namespace platform::web_input {
namespace {

// Indexed by the canvas number that PointerDown receives: 0 the form, 1 the box.
constexpr const char* kCanvases[] = {"#form", "#box"};
WebBackend* g_backend = nullptr;

EM_BOOL MouseDown(int, const EmscriptenMouseEvent* e, void* canvas) {
  // Only the primary button presses; any other button is left to the browser.
  if (e->button != 0) return EM_FALSE;
  // The index stored as the user-data pointer in Register is turned back into an int here.
  g_backend->PointerDown(static_cast<int>(reinterpret_cast<std::intptr_t>(canvas)), e->clientX, e->clientY);
  return EM_TRUE;
}

EM_BOOL MouseUp(int, const EmscriptenMouseEvent* e, void*) {
  if (e->button != 0) return EM_FALSE;
  g_backend->PointerUp(e->clientX, e->clientY);
  return EM_FALSE;  // the page's own handlers (buttons, the overlay) still see it
}

// The first finger only: the game has one pointer. Handled here, the browser
// makes no mouse events of its own for the touch.
const EmscriptenTouchPoint* FirstChanged(const EmscriptenTouchEvent* e) {
  // numTouches counts every finger on the screen, and isChanged marks those this event is about;
  // the first changed one is taken, or null when none changed.
  for (int i = 0; i < e->numTouches; ++i)
    if (e->touches[i].isChanged) return &e->touches[i];
  return nullptr;
}

EM_BOOL TouchStart(int, const EmscriptenTouchEvent* e, void* canvas) {
  const EmscriptenTouchPoint* t = FirstChanged(e);
  if (!t) return EM_FALSE;
  g_backend->PointerDown(static_cast<int>(reinterpret_cast<std::intptr_t>(canvas)), t->clientX, t->clientY);
  return EM_TRUE;
}

// Registered for touchcancel as well, so a cancelled finger releases just as a lifted one does.
EM_BOOL TouchEnd(int, const EmscriptenTouchEvent* e, void*) {
  const EmscriptenTouchPoint* t = FirstChanged(e);
  if (!t) return EM_FALSE;
  g_backend->PointerUp(t->clientX, t->clientY);
  return EM_TRUE;
}

Key KeyOf(const EmscriptenKeyboardEvent& e) {
  // Matches the physical key code, not the typed character, so the keyboard layout does not
  // matter.
  if (!std::strcmp(e.code, "Space")) return Key::kSpace;
  if (!std::strcmp(e.code, "Enter") || !std::strcmp(e.code, "NumpadEnter")) return Key::kEnter;
  if (!std::strcmp(e.code, "Tab")) return Key::kTab;
  if (!std::strcmp(e.code, "Escape")) return Key::kEscape;
  return Key::kNone;
}

// The game's keys are the game's: Tab does not leave the page, Space does not scroll it.
EM_BOOL KeyChange(int type, const EmscriptenKeyboardEvent* e, void*) {
  const Key key = KeyOf(*e);
  // Unknown keys and chords with Alt, Ctrl or Meta return EM_FALSE, so the browser's shortcuts
  // keep working.
  if (key == Key::kNone || e->altKey || e->ctrlKey || e->metaKey) return EM_FALSE;
  // An auto-repeat is swallowed but not passed on, so a held key gives the game one down and one
  // up.
  if (!e->repeat) g_backend->KeyEvent(type == EMSCRIPTEN_EVENT_KEYDOWN, key, e->shiftKey);
  return EM_TRUE;
}

EM_BOOL CloseBox(int, const EmscriptenMouseEvent*, void*) {
  g_backend->CloseBoxPressed();
  return EM_TRUE;
}

void Register(WebBackend* backend) {
  g_backend = backend;
  // The loop index serves both as the selector's index and as the user data.
  for (std::intptr_t i = 0; i < 2; ++i) {
    void* canvas = reinterpret_cast<void*>(i);
    // A null backend registers null callbacks, which removes the handlers, so one function serves
    // both Listen and Stop.
    emscripten_set_mousedown_callback(kCanvases[i], canvas, EM_FALSE, backend ? MouseDown : nullptr);
    emscripten_set_touchstart_callback(kCanvases[i], canvas, EM_FALSE, backend ? TouchStart : nullptr);
  }
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, backend ? MouseUp : nullptr);
  emscripten_set_touchend_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, backend ? TouchEnd : nullptr);
  emscripten_set_touchcancel_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, backend ? TouchEnd : nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, backend ? KeyChange : nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, backend ? KeyChange : nullptr);
  emscripten_set_click_callback("#box-close", nullptr, EM_FALSE, backend ? CloseBox : nullptr);
}

}  // namespace

void Listen(WebBackend& backend) { Register(&backend); }
void Stop() { Register(nullptr); }

}  // namespace platform::web_input
