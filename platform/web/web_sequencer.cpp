#include "platform/web/web_sequencer.h"

#include <emscripten.h>

#include "platform/web/web_page.h"

namespace platform {

std::string WebSequencer::RenderedName(const std::string& midiPath) {
  const std::size_t slash = midiPath.find_last_of('/');
  std::string stem = slash == std::string::npos ? midiPath : midiPath.substr(slash + 1);
  if (const std::size_t dot = stem.find_last_of('.'); dot != std::string::npos) stem.resize(dot);
  return stem + ".opus";
}

void WebSequencer::Prefetch(const std::vector<std::string>& midiPaths) {
  std::string urls;  // one a line: the page's list
  for (const std::string& path : midiPaths) urls += renderedUrl_ + RenderedName(path) + "\n";
  orvan_music_prefetch(urls.c_str());
}

std::uint64_t WebSequencer::Now() const { return static_cast<std::uint64_t>(emscripten_get_now()); }

// A valid piece that was not rendered cannot be heard: as a synthesiser that is missing.
std::uint32_t WebSequencer::Load(const std::string& path, int& piece) {
  piece = orvan_music_open((renderedUrl_ + RenderedName(path)).c_str());
  return piece == 0 ? kSeqNoMidiOutput : kSeqOk;
}

void WebSequencer::Start(int piece) { orvan_music_play(piece); }
void WebSequencer::Halt(int piece) { orvan_music_stop(piece); }
void WebSequencer::Unload(int piece) { orvan_music_close(piece); }

}  // namespace platform
