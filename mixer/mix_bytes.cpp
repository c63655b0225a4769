// The sample mixer: the inner loop of every output block.
//
// 8-bit unsigned samples around 128. The sum of up to eight sources, each
// shifted to signed, stays within a 16-bit lane (8 x 255 at most), so the sum is
// formed in 16-bit lanes and clipped once, by the saturating pack to unsigned
// bytes where there are vector lanes. A plain byte loop is not vectorised by the
// compiler at the optimisation level we build with, and the block mixer spends
// its time here.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "mixer/mix_bytes.h"
#include "mixer/wavemix_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define WAVEMIX_SSE2 1
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WAVEMIX_AVX2 1
#endif

namespace wavemix {
namespace {

std::uint8_t Clip(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// A byte at a time: the reference, and what the wider loops leave over.
void MixRange(std::uint8_t* dest, const std::uint8_t* const* sources, int count, std::int32_t from, std::int32_t n) {
  const int bias = 128 * (count - 1);  // sum(s) - 128 (count - 1) == 128 + sum(s - 128)
  for (std::int32_t k = from; k < n; ++k) {
    int v = -bias;
    for (int i = 0; i < count; ++i) v += sources[i][k];
    dest[k] = Clip(v);
  }
}

// 16-bit lanes over fixed-size chunks, which the compiler vectorises where it can.
std::int32_t MixPlain(std::uint8_t* dest, const std::uint8_t* const* sources, int count, std::int32_t n) {
  constexpr std::int32_t kChunk = 32;
  const std::int16_t bias = static_cast<std::int16_t>(128 * (count - 1));
  std::int32_t k = 0;
  for (; k + kChunk <= n; k += kChunk) {
    std::int16_t acc[kChunk];
    for (int j = 0; j < kChunk; ++j) acc[j] = static_cast<std::int16_t>(sources[0][k + j] - bias);
    for (int i = 1; i < count; ++i)
      for (int j = 0; j < kChunk; ++j) acc[j] = static_cast<std::int16_t>(acc[j] + sources[i][k + j]);
    for (int j = 0; j < kChunk; ++j) dest[k + j] = Clip(acc[j]);
  }
  return k;
}

#if defined(WAVEMIX_AVX2)
// The same sum, 64 bytes a step, for processors that have 256-bit integer
// lanes (nearly every one in use); chosen at run time so the build needs no flag.
// Unpacking and packing work within each 128-bit half, which keeps bytes in order.
__attribute__((target("avx2"))) std::int32_t MixWide(std::uint8_t* dest, const std::uint8_t* const* sources,
                                                    int count, std::int32_t n) {
  const __m256i bias = _mm256_set1_epi16(static_cast<short>(128 * (count - 1)));
  const __m256i zero = _mm256_setzero_si256();
  std::int32_t k = 0;
  for (; k + 64 <= n; k += 64) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[0] + k));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[0] + k + 32));
    __m256i a0 = _mm256_unpacklo_epi8(a, zero), a1 = _mm256_unpackhi_epi8(a, zero);
    __m256i b0 = _mm256_unpacklo_epi8(b, zero), b1 = _mm256_unpackhi_epi8(b, zero);
    for (int i = 1; i < count; ++i) {
      a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[i] + k));
      b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[i] + k + 32));
      a0 = _mm256_add_epi16(a0, _mm256_unpacklo_epi8(a, zero));
      a1 = _mm256_add_epi16(a1, _mm256_unpackhi_epi8(a, zero));
      b0 = _mm256_add_epi16(b0, _mm256_unpacklo_epi8(b, zero));
      b1 = _mm256_add_epi16(b1, _mm256_unpackhi_epi8(b, zero));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + k),
                        _mm256_packus_epi16(_mm256_sub_epi16(a0, bias), _mm256_sub_epi16(a1, bias)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + k + 32),
                        _mm256_packus_epi16(_mm256_sub_epi16(b0, bias), _mm256_sub_epi16(b1, bias)));
  }
  return k;
}
#endif

#if defined(WAVEMIX_SSE2)
// From `k` on, 32 bytes a step in two 16-byte halves.
std::int32_t MixSse2(std::uint8_t* dest, const std::uint8_t* const* sources, int count, std::int32_t k, std::int32_t n) {
  const __m128i bias = _mm_set1_epi16(static_cast<short>(128 * (count - 1)));
  const __m128i zero = _mm_setzero_si128();
  for (; k + 32 <= n; k += 32) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[0] + k));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[0] + k + 16));
    __m128i a0 = _mm_unpacklo_epi8(a, zero), a1 = _mm_unpackhi_epi8(a, zero);
    __m128i b0 = _mm_unpacklo_epi8(b, zero), b1 = _mm_unpackhi_epi8(b, zero);
    for (int i = 1; i < count; ++i) {
      a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[i] + k));
      b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[i] + k + 16));
      a0 = _mm_add_epi16(a0, _mm_unpacklo_epi8(a, zero));
      a1 = _mm_add_epi16(a1, _mm_unpackhi_epi8(a, zero));
      b0 = _mm_add_epi16(b0, _mm_unpacklo_epi8(b, zero));
      b1 = _mm_add_epi16(b1, _mm_unpackhi_epi8(b, zero));
    }
    // The pack saturates: below 0 gives 0, above 255 gives 255.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k),
                     _mm_packus_epi16(_mm_sub_epi16(a0, bias), _mm_sub_epi16(a1, bias)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k + 16),
                     _mm_packus_epi16(_mm_sub_epi16(b0, bias), _mm_sub_epi16(b1, bias)));
  }
  // Segments are cut at loop boundaries, so short and odd lengths are common:
  // one more half step keeps the byte loop below 16.
  if (k + 16 <= n) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[0] + k));
    __m128i a0 = _mm_unpacklo_epi8(a, zero), a1 = _mm_unpackhi_epi8(a, zero);
    for (int i = 1; i < count; ++i) {
      a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[i] + k));
      a0 = _mm_add_epi16(a0, _mm_unpacklo_epi8(a, zero));
      a1 = _mm_add_epi16(a1, _mm_unpackhi_epi8(a, zero));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k),
                     _mm_packus_epi16(_mm_sub_epi16(a0, bias), _mm_sub_epi16(a1, bias)));
    k += 16;
  }
  return k;
}
#endif

std::optional<MixTier> g_forced;

MixTier TierFromEnvironment() {
  const char* name = std::getenv("WAVEMIX_MIX_TIER");
  const std::vector<MixTier>& tiers = AvailableMixTiers();
  if (name)
    for (MixTier t : tiers)
      if (std::string_view(name) == MixTierName(t)) return t;
  return tiers.back();
}

}  // namespace

const char* MixTierName(MixTier tier) {
  switch (tier) {
    case MixTier::kPlain: return "plain";
    case MixTier::kSse2: return "sse2";
    case MixTier::kAvx2: return "avx2";
  }
  return "?";
}

const std::vector<MixTier>& AvailableMixTiers() {
  static const std::vector<MixTier> tiers = [] {
    std::vector<MixTier> t{MixTier::kPlain};
#if defined(WAVEMIX_SSE2)
    t.push_back(MixTier::kSse2);
#if defined(WAVEMIX_AVX2)
    if (__builtin_cpu_supports("avx2")) t.push_back(MixTier::kAvx2);
#endif
#endif
    return t;
  }();
  return tiers;
}

MixTier ActiveMixTier() {
  static const MixTier chosen = TierFromEnvironment();
  return g_forced.value_or(chosen);
}

bool ForceMixTier(std::optional<MixTier> tier) {
  const std::vector<MixTier>& tiers = AvailableMixTiers();
  if (tier && std::find(tiers.begin(), tiers.end(), *tier) == tiers.end()) return false;
  g_forced = tier;
  return true;
}

void MixBytesReference(std::uint8_t* dest, const std::uint8_t* const* sources, int count, std::int32_t n) {
  MixRange(dest, sources, count, 0, n);
}

void MixBytes(std::uint8_t* dest, const std::uint8_t* const* sources, int count, std::int32_t n) {
  if (n <= 0) return;
  if (count == 1) {
    std::memcpy(dest, sources[0], static_cast<std::size_t>(n));
    return;
  }
  if (count <= 0) {
    std::memset(dest, kSilence, static_cast<std::size_t>(n));
    return;
  }
  std::int32_t k = 0;
  switch (ActiveMixTier()) {
    case MixTier::kPlain:
      k = MixPlain(dest, sources, count, n);
      break;
    case MixTier::kAvx2:
#if defined(WAVEMIX_AVX2)
      k = MixWide(dest, sources, count, n);
#endif
      [[fallthrough]];  // the SSE2 loop takes what is left below 64 bytes
    case MixTier::kSse2:
#if defined(WAVEMIX_SSE2)
      k = MixSse2(dest, sources, count, k, n);
#endif
      break;
  }
  MixRange(dest, sources, count, k, n);
}

}  // namespace wavemix
