/*
 * Builds Standard MIDI File bytes. A MidiTrack collects events in any order, each with an absolute
 * tick, a priority class and an insertion number. EncodeChunk sorts them, writes variable-length
 * deltas and ends the chunk at the track's end tick. EncodeMidiFile puts an MThd header before
 * every track's chunk, in the given order.
 */
#include "midi_file.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mediagen {

// Writes seven bits per byte, most significant group first, with the top bit set on all but the
// last byte: 200 becomes 0x81 0x48, and zero becomes the single byte 0x00.
void PutVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
  if (value > 0x0FFFFFFF) throw std::out_of_range("MIDI variable-length value too large");
  std::uint8_t groups[4];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n-- > 0) out.push_back(static_cast<std::uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
}

// Each track opens at tick zero with a track-name meta event: FF 03, the length, then the name's
// bytes.
MidiTrack::MidiTrack(const std::string& name) {
  std::vector<std::uint8_t> meta = {0xFF, 0x03};
  PutVariableLength(meta, static_cast<std::uint32_t>(name.size()));
  for (char c : name) meta.push_back(static_cast<std::uint8_t>(c));
  Add(0, Order::Meta, std::move(meta));
}

void MidiTrack::Add(std::uint32_t tick, Order order, std::vector<std::uint8_t> bytes) {
  // The sequence number keeps insertion order among ties, and end_ grows to cover every event.
  events_.push_back({tick, order, static_cast<std::uint32_t>(events_.size()), std::move(bytes)});
  end_ = std::max(end_, tick);
}

void MidiTrack::Tempo(std::uint32_t tick, double beatsPerMinute) {
  // Tempo is microseconds per quarter note in three bytes: 120 beats per minute gives 500000,
  // written 07 A1 20.
  const auto micros = static_cast<std::uint32_t>(std::lround(60000000.0 / beatsPerMinute));
  Add(tick, Order::Meta,
      {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
       static_cast<std::uint8_t>(micros)});
}

void MidiTrack::TimeSignature(std::uint32_t tick, int numerator, int denominatorPowerOfTwo) {
  Add(tick, Order::Meta,
      {0xFF, 0x58, 0x04, static_cast<std::uint8_t>(numerator),
       static_cast<std::uint8_t>(denominatorPowerOfTwo), 24, 8});
}

void MidiTrack::Program(std::uint32_t tick, int channel, int program) {
  Add(tick, Order::Control,
      {static_cast<std::uint8_t>(0xC0 | (channel & 0x0F)), static_cast<std::uint8_t>(program & 0x7F)});
}

void MidiTrack::Control(std::uint32_t tick, int channel, int controller, int value) {
  Add(tick, Order::Control,
      {static_cast<std::uint8_t>(0xB0 | (channel & 0x0F)), static_cast<std::uint8_t>(controller & 0x7F),
       static_cast<std::uint8_t>(std::clamp(value, 0, 127))});
}

void MidiTrack::Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity) {
  // Zero-length notes and keys outside 0..127 are dropped. Velocity is kept at least 1 because a
  // note-on with velocity 0 means note-off.
  if (length == 0 || key < 0 || key > 127) return;
  const auto status = static_cast<std::uint8_t>(channel & 0x0F);
  Add(tick, Order::NoteOn,
      {static_cast<std::uint8_t>(0x90 | status), static_cast<std::uint8_t>(key),
       static_cast<std::uint8_t>(std::clamp(velocity, 1, 127))});
  Add(tick + length, Order::NoteOff,
      {static_cast<std::uint8_t>(0x80 | status), static_cast<std::uint8_t>(key), 64});
}

void MidiTrack::ExtendTo(std::uint32_t tick) { end_ = std::max(end_, tick); }

std::vector<std::uint8_t> MidiTrack::EncodeChunk() const {
  std::vector<const Event*> sorted;
  for (const Event& e : events_) sorted.push_back(&e);
  // Sorting pointers avoids copying event bytes in a const method. Tick, then order, then sequence
  // is a total key, so the output repeats exactly.
  std::sort(sorted.begin(), sorted.end(), [](const Event* a, const Event* b) {
    if (a->tick != b->tick) return a->tick < b->tick;
    if (a->order != b->order) return a->order < b->order;
    return a->sequence < b->sequence;
  });
  std::vector<std::uint8_t> body;
  std::uint32_t now = 0;
  for (const Event* e : sorted) {
    // Sorting by tick keeps deltas non-negative. Every event carries its full status byte, without
    // running status.
    PutVariableLength(body, e->tick - now);
    now = e->tick;
    body.insert(body.end(), e->bytes.begin(), e->bytes.end());
  }
  // end_ is at least every event's tick, so this delta cannot go negative.
  PutVariableLength(body, end_ - now);
  body.push_back(0xFF);
  body.push_back(0x2F);
  body.push_back(0x00);

  std::vector<std::uint8_t> chunk = {'M', 'T', 'r', 'k'};
  const auto n = static_cast<std::uint32_t>(body.size());
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(n >> shift));
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

std::vector<std::uint8_t> EncodeMidiFile(std::uint16_t ticksPerQuarter,
                                         const std::vector<MidiTrack>& tracks) {
  const auto count = static_cast<std::uint16_t>(tracks.size());
  std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1,
                                   static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count),
                                   static_cast<std::uint8_t>(ticksPerQuarter >> 8),
                                   static_cast<std::uint8_t>(ticksPerQuarter)};
  for (const MidiTrack& t : tracks) {
    const std::vector<std::uint8_t> chunk = t.EncodeChunk();
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

}  // namespace mediagen
