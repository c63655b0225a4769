// オルヴァン４ in a web browser: the page passes its query as arguments
// (index.html?auto&trace&seed=N becomes --auto --trace --seed N).
//
//   --auto      play the story by itself, as orvan4 --auto does on the window
//   --trace     write every event as a line of JSON to the browser's console
//   --seed N    seed the title picture's random draw
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "game/unit1.h"
#include "platform/auto_player.h"
#include "platform/event_loop.h"
#include "platform/message_box.h"
#include "platform/trace.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_page.h"
#include "platform/widgets.h"

namespace {

struct Options {
  bool autoPlay = false;
  bool trace = false;
  std::optional<std::uint32_t> seed;
};

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--auto") {
      o.autoPlay = true;
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--seed" && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long long n = std::strtoull(argv[++i], &end, 10);
      if (*end || n > UINT32_MAX) std::cerr << "orvan4: --seed ignored: not a whole number to 4294967295\n";
      else o.seed = static_cast<std::uint32_t>(n);
    } else {
      std::cerr << "orvan4: unknown option \"" << a << "\" ignored\n";
    }
  }
  return o;
}

platform::WebBackend* g_web = nullptr;

// One console line per trace event, as the desktop writes one file line.
void ToConsole(const std::string& line) { orvan_page_log(line.c_str()); }

}  // namespace

// For the page's tests (Module.orvanControlBounds), which click where a person would: a control's rectangle
// in client pixels of the form (box 0) or the open box (box 1), as
// "[left,top,right,bottom]"; "" when there is no such window or control.
extern "C" EMSCRIPTEN_KEEPALIVE const char* orvan_control_bounds(int box, const char* name) {
  static std::string answer;
  answer.clear();
  platform::TopLevelWindow* window = !g_web ? nullptr : box ? g_web->OpenBox() : g_web->MainWindow();
  if (const platform::Control* control = window ? window->Find(name) : nullptr) {
    const platform::Rect r = control->Bounds();
    answer = "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + "]";
  }
  return answer.c_str();
}

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  platform::SetApplicationTitle("オルヴァン4");
  auto backend = std::make_unique<platform::WebBackend>(platform::WebOptions{"/", "/glyphs.atlas"});
  platform::WebBackend& web = *backend;
  g_web = &web;
  std::unique_ptr<platform::AutoPlayer> player;
  if (options.autoPlay) {
    player = std::make_unique<platform::AutoPlayer>("start_b");
    web.SetPlayer(player.get());
  }
  platform::Install(std::move(backend));
  if (options.trace) {
    platform::trace::SetSink(ToConsole);
    orvan_page_watch_sound(static_cast<double>(web.NowMs()));
  }
  TForm1::randomSeed = options.seed;

  std::unique_ptr<TForm1> form;
  try {
    form = std::make_unique<TForm1>();
  } catch (const std::exception& e) {
    platform::ShowErrorBox(e.what());
    return 1;
  }
  form->Show();
  platform::Loop().Run();
  if (player && player->Stalled())
    std::cerr << "orvan4: the story cannot go on from \"" << player->Stalled()->caption << "\": "
              << player->Stalled()->error << "\n";
  platform::trace::Event("exit");
  return 0;
}
