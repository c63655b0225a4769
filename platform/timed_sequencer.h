// The sequencer of a backend that does not render MIDI itself: it checks each
// piece as every sequencer does, keeps its length from the file, and ends it on
// the program's clock. The headless backend (virtual clock, nothing heard) and
// the page (a rendered piece on an audio element) share this device table and
// its trace records; each supplies only its clock and what a piece is to it.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/sequencer.h"

namespace platform {

class TimedSequencer : public Sequencer {
 public:
  std::uint32_t Open(const std::string& path, WindowHandle notifyWindow, std::uint32_t& deviceId) final;
  std::uint32_t Play(std::uint32_t deviceId, WindowHandle notifyWindow) final;
  std::uint32_t Stop(std::uint32_t deviceId) final;
  std::uint32_t Close(std::uint32_t deviceId) final;

  // Pieces that have played to their end by `now` are over (traced "ended");
  // nothing restarts them. Returns when the next playing piece ends.
  std::optional<std::uint64_t> EndPieces(std::uint64_t now);
  // When the next playing piece ends; nothing when none plays.
  std::optional<std::uint64_t> NextEnd() const;
  // Whether the piece on `deviceId` is sounding now (tests).
  bool Playing(std::uint32_t deviceId) const;

 protected:
  // Milliseconds on the clock the pieces end by.
  virtual std::uint64_t Now() const = 0;
  // `path` is a good MIDI file: make its piece ready to play, giving the
  // backend's own number for it, or say why it cannot be heard.
  virtual std::uint32_t Load(const std::string& path, int& piece) {
    (void)path;
    piece = 0;
    return kSeqOk;
  }
  virtual void Start(int piece) { (void)piece; }
  virtual void Halt(int piece) { (void)piece; }
  virtual void Unload(int piece) { (void)piece; }
  // Unloads every open piece; for a subclass's destructor, while Unload is its own.
  void UnloadAll();

 private:
  struct Device {
    int piece = 0;
    std::uint64_t lengthMs = 0;
    std::optional<std::uint64_t> endsAt;  // set while playing
  };
  std::map<std::uint32_t, Device> devices_;
  std::uint32_t nextId_ = 1;
};

}  // namespace platform
