// Music in the page: each MIDI piece was rendered at build time (same synthesiser,
// same sound font as the desktop) and sits in the data package as music/NAME.ogg.
// Open checks the MIDI file as every backend does and takes its length from it;
// the rendered piece plays through an audio element on the page.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/sequencer.h"

namespace platform {

class WebSequencer final : public Sequencer {
 public:
  // `renderedDir`: where the rendered pieces are, with a trailing slash.
  explicit WebSequencer(std::string renderedDir);
  ~WebSequencer() override;

  std::uint32_t Open(const std::string& path, WindowHandle notifyWindow, std::uint32_t& deviceId) override;
  std::uint32_t Play(std::uint32_t deviceId, WindowHandle notifyWindow) override;
  std::uint32_t Stop(std::uint32_t deviceId) override;
  std::uint32_t Close(std::uint32_t deviceId) override;
  std::string ErrorText(std::uint32_t code) override { return SequencerErrorText(code); }

  // The loop's turn, at `nowMs` on the page clock: pieces that have played to
  // their end are over. Returns when to look again (nothing: no piece playing).
  std::optional<std::uint64_t> Poll(std::uint64_t nowMs);

  // The rendered file for a MIDI file: dat/2.mid -> RENDERED/2.ogg.
  static std::string RenderedName(const std::string& midiPath);

 private:
  struct Device {
    int piece = 0;  // the page's number for the rendered piece
    std::uint64_t lengthMs = 0;
    std::optional<std::uint64_t> endsAt;
  };
  std::string renderedDir_;
  std::map<std::uint32_t, Device> devices_;
  std::uint32_t nextId_ = 1;
};

}  // namespace platform
