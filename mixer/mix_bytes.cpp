// The sample mixer: the inner loop of every output block.
//
// 8-bit unsigned samples around 128. The sum of up to eight sources, each
// shifted to signed, stays within a 16-bit lane (8 x 255 at most), so the sum is
// formed in 16-bit lanes, 16 bytes at a time, and clipped once by the saturating
// pack to unsigned bytes. A plain byte loop is not vectorised by the compiler at
// the optimisation level we build with, and the block mixer spends its time here.
#include <algorithm>
#include <cstring>

#include "mixer/wavemix_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WAVEMIX_AVX2 1
#endif

namespace wavemix {
namespace {

std::uint8_t Clip(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// What the wide loop leaves over (and the whole job where it does not exist).
void MixTail(std::uint8_t* dest, const std::uint8_t* const* sources, int count, std::int32_t from, std::int32_t n) {
  const int bias = 128 * (count - 1);
  for (std::int32_t k = from; k < n; ++k) {
    int v = -bias;
    for (int i = 0; i < count; ++i) v += sources[i][k];
    dest[k] = Clip(v);
  }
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

bool HasWideLanes() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

void MixBytesReference(std::uint8_t* dest, const std::uint8_t* const* sources, int count, std::int32_t n) {
  for (std::int32_t k = 0; k < n; ++k) {
    int v = 128;
    for (int i = 0; i < count; ++i) v += sources[i][k] - 128;
    dest[k] = Clip(v);
  }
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
#if defined(WAVEMIX_AVX2)
  if (HasWideLanes()) k = MixWide(dest, sources, count, n);
#endif
#if defined(__SSE2__)
  // sum(s) - 128 (count - 1) == 128 + sum(s - 128)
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
#else
  // Without SSE2: 16-bit lanes over fixed-size chunks, which the compiler vectorises.
  constexpr std::int32_t kChunk = 32;
  const std::int16_t bias = static_cast<std::int16_t>(128 * (count - 1));
  for (; k + kChunk <= n; k += kChunk) {
    std::int16_t acc[kChunk];
    for (int j = 0; j < kChunk; ++j) acc[j] = static_cast<std::int16_t>(sources[0][k + j] - bias);
    for (int i = 1; i < count; ++i)
      for (int j = 0; j < kChunk; ++j) acc[j] = static_cast<std::int16_t>(acc[j] + sources[i][k + j]);
    for (int j = 0; j < kChunk; ++j) dest[k + j] = Clip(acc[j]);
  }
#endif
  MixTail(dest, sources, count, k, n);
}

}  // namespace wavemix
