// オルヴァン４ in a web browser. The page passes its query as arguments
// (index.html?auto&trace&seed=N becomes --auto --trace - --seed N), read as the
// desktop reads its own: see program_options.h.
#include <emscripten.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "game/asset_check.h"
#include "game/language.h"
#include "game/program.h"
#include "platform/backend.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_page.h"
#include "platform/widgets.h"

namespace {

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
  ProgramOptions options;
  try {
    options = StartProgram(std::vector<std::string>(argv + 1, argv + argc), Host::kPage, {"/locale/"});
  } catch (const OptionError& e) {
    const std::string refusal = std::string("orvan4: ") + e.what();
    std::cerr << refusal << "\n" << Usage(Host::kPage);
    orvan_page_fail(refusal.c_str());
    return 2;
  }
  if (options.help) {
    std::cout << Usage(Host::kPage);
    orvan_page_fail(Usage(Host::kPage).c_str());
    return 0;
  }
  platform::WebOptions page;
  page.glyphAtlas = "/glyphs.atlas";
  for (const std::string& file : GameAssetFiles())
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".mid") == 0) page.musicOrder.push_back(file);
  auto backend = std::make_unique<platform::WebBackend>(std::move(page));
  orvan_page_words(language::Tr("page", "click to start").c_str(), language::Tr("page", "no sound output").c_str());
  g_web = backend.get();
  platform::Install(std::move(backend));
  // The trace hears each cue as the page's audio clock plays it.
  if (options.trace) orvan_page_watch_sound(static_cast<double>(g_web->NowMs()));
  const int status = RunProgram(options, ToConsole);
  g_web = nullptr;
  return status;
}
