// The page's mouse, touch and keyboard events, through Emscripten's HTML5
// interface, handed to the backend. A tap is a click.
#pragma once

namespace platform {
class WebBackend;
namespace web_input {
void Listen(WebBackend& backend);
void Stop();
}  // namespace web_input
}  // namespace platform
