// Music in the page: each MIDI piece was rendered at build time (same synthesiser,
// same sound font as the desktop) and lies beside the page as music/NAME.opus,
// fetched in the background in the order the story plays the pieces. Open checks
// the MIDI file as every backend does and takes its length from it, so a piece
// ends on time whenever its rendering arrives; the rendered piece plays through
// an audio element on the page, and one that arrives late joins where it would be.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/timed_sequencer.h"

namespace platform {

class WebSequencer final : public TimedSequencer {
 public:
  // `renderedUrl`: where the rendered pieces are, with a trailing slash.
  explicit WebSequencer(std::string renderedUrl) : renderedUrl_(std::move(renderedUrl)) {}
  ~WebSequencer() override { UnloadAll(); }

  // Starts fetching the renderings of `midiPaths` in the background, one after
  // another in this order, once the page has shown its first frame.
  void Prefetch(const std::vector<std::string>& midiPaths);

  // The rendered file for a MIDI file: dat/2.mid -> RENDERED/2.opus.
  static std::string RenderedName(const std::string& midiPath);

 protected:
  std::uint64_t Now() const override;
  std::uint32_t Load(const std::string& path, int& piece) override;
  void Start(int piece) override;
  void Halt(int piece) override;
  void Unload(int piece) override;

 private:
  std::string renderedUrl_;
};

}  // namespace platform
