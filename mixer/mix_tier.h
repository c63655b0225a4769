// Which of the sample mixer's loops runs: the plain one, SSE2 (16 bytes a lane
// step) or AVX2 (32). The best the processor has is chosen once; tests and
// benchmarks may force any tier it has, and so may WAVEMIX_MIX_TIER=plain|sse2|avx2
// in the environment, to compare or to rule the wide loops out.
#pragma once
#include <optional>
#include <vector>

namespace wavemix {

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
