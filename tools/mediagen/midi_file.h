// Standard MIDI File writing: tracks of timed events, encoded with
// variable-length delta times and closed by an end-of-track event.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mediagen {

void PutVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value);

class MidiTrack {
 public:
  explicit MidiTrack(const std::string& name);

  void Tempo(std::uint32_t tick, double beatsPerMinute);
  void TimeSignature(std::uint32_t tick, int numerator, int denominatorPowerOfTwo);
  void Program(std::uint32_t tick, int channel, int program);
  void Control(std::uint32_t tick, int channel, int controller, int value);
  // A note from `tick` lasting `length` ticks.
  void Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity);
  // Keeps the track open at least until `tick` (its end-of-track time).
  void ExtendTo(std::uint32_t tick);

  std::uint32_t EndTick() const { return end_; }
  // The whole "MTrk" chunk.
  std::vector<std::uint8_t> EncodeChunk() const;

 private:
  // At equal times: meta events, then note-offs, then controllers, then note-ons,
  // so a repeated note is released before it sounds again.
  enum class Order { Meta, NoteOff, Control, NoteOn };
  struct Event {
    std::uint32_t tick;
    Order order;
    std::uint32_t sequence;
    std::vector<std::uint8_t> bytes;
  };
  void Add(std::uint32_t tick, Order order, std::vector<std::uint8_t> bytes);

  std::vector<Event> events_;
  std::uint32_t end_ = 0;
};

// Format 1: an "MThd" header followed by every track's chunk.
std::vector<std::uint8_t> EncodeMidiFile(std::uint16_t ticksPerQuarter,
                                         const std::vector<MidiTrack>& tracks);

}  // namespace mediagen
