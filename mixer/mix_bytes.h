// The sample mixer, the inner loop of every output block, and which of its loops
// runs: the plain one, SSE2 (32 bytes a step) or AVX2 (64). The best the
// processor has is chosen once; tests and benchmarks may force any tier it has,
// and so may WAVEMIX_MIX_TIER=plain|sse2|avx2 in the environment, to compare or
// to rule the wide loops out.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace wavemix {

// Stores, for each of the n bytes, 128 plus the sum of every source's
// (byte - 128), clipped to 0..255; one source is a plain copy, none is silence.
// At most eight sources. MixBytesReference is the same, a byte at a time.
void MixBytes(std::uint8_t* dest, const std::uint8_t* const* sources, int count, std::int32_t n);
void MixBytesReference(std::uint8_t* dest, const std::uint8_t* const* sources, int count, std::int32_t n);

enum class MixTier { kPlain, kSse2, kAvx2 };

const char* MixTierName(MixTier tier);  // "plain", "sse2", "avx2"
// The tiers this build and processor can run, plainest first.
const std::vector<MixTier>& AvailableMixTiers();
// The tier in use: the forced one, else WAVEMIX_MIX_TIER's, else the best.
MixTier ActiveMixTier();
// Forces a tier; std::nullopt restores the automatic choice. False, and no
// change, for a tier the processor cannot run. Not while another thread mixes.
bool ForceMixTier(std::optional<MixTier> tier);

}  // namespace wavemix
