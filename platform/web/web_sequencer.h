// Music in the page: each MIDI piece was rendered at build time (same synthesiser,
// same sound font as the desktop) and sits in the data package as music/NAME.ogg.
// Open checks the MIDI file as every backend does and takes its length from it;
// the rendered piece plays through an audio element on the page.
#pragma once
#include <cstdint>
#include <string>

#include "platform/timed_sequencer.h"

namespace platform {

class WebSequencer final : public TimedSequencer {
 public:
  // `renderedDir`: where the rendered pieces are, with a trailing slash.
  explicit WebSequencer(std::string renderedDir) : renderedDir_(std::move(renderedDir)) {}
  ~WebSequencer() override { UnloadAll(); }

  // The rendered file for a MIDI file: dat/2.mid -> RENDERED/2.ogg.
  static std::string RenderedName(const std::string& midiPath);

 protected:
  std::uint64_t Now() const override;
  std::uint32_t Load(const std::string& path, int& piece) override;
  void Start(int piece) override;
  void Halt(int piece) override;
  void Unload(int piece) override;

 private:
  std::string renderedDir_;
};

}  // namespace platform
