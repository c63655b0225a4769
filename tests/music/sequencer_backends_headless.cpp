/*
 * Offers only the headless sequencer, built with a function that always returns zero, and always
 * able to play.
 */
#include "platform/headless/headless_sequencer.h"
#include "sequencer_backends.h"

std::vector<SequencerBackend> SequencerBackends() {
  return {{"Headless", [] { return std::make_unique<platform::HeadlessSequencer>([] { return std::uint64_t{0}; }); },
           true}};
}
