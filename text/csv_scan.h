// The search for the bytes that end a run of plain CSV value bytes: a quote,
// CR, LF and, outside quotes, the separator; and the count of the quotes in
// a text. Values are short and files long, so both look at many bytes at a
// time: sixteen with SSE2, which every x86-64 processor has, and eight in a
// 64-bit word elsewhere.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELMORA_CSV_SCAN_SSE2 1
#endif

namespace velmora {

inline bool IsCsvStop(char c, bool separator_stops) {
  return c == '"' || c == '\r' || c == '\n' || (separator_stops && c == ';');
}

namespace csv_scan {

// 0x80 in each byte of word that equals the byte of pattern, 0 in the others;
// exact, with no false marks above a true one.
inline std::uint64_t EqualBytes(std::uint64_t word, std::uint64_t pattern) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t zeros = word ^ pattern;
  return ~(((zeros & kLow7) + kLow7) | zeros | kLow7);
}

inline constexpr std::uint64_t Repeated(char c) {
  return 0x0101010101010101ULL * static_cast<unsigned char>(c);
}

}  // namespace csv_scan

// The first stop byte in [p, end), or end; eight bytes a word. The word's
// first byte is its lowest on a little-endian machine only: elsewhere the
// search goes a byte at a time.
template <bool kSeparatorStops>
const char* FindCsvStopByWords(const char* p, const char* end) {
  using csv_scan::EqualBytes;
  using csv_scan::Repeated;
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      std::uint64_t hits = EqualBytes(word, Repeated('"')) | EqualBytes(word, Repeated('\r')) |
                           EqualBytes(word, Repeated('\n'));
      if constexpr (kSeparatorStops) hits |= EqualBytes(word, Repeated(';'));
      if (hits != 0) return p + std::countr_zero(hits) / 8;
      p += 8;
    }
  }
  while (p < end && !IsCsvStop(*p, kSeparatorStops)) ++p;
  return p;
}

#ifdef VELMORA_CSV_SCAN_SSE2
// The same, sixteen bytes at a time.
template <bool kSeparatorStops>
const char* FindCsvStopBySse2(const char* p, const char* end) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i separator = _mm_set1_epi8(';');
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, quote),
                                _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
    if constexpr (kSeparatorStops) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, separator));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0) {
      return p + std::countr_zero(mask);
    }
    p += 16;
  }
  return FindCsvStopByWords<kSeparatorStops>(p, end);
}
#endif

// The quotes in [p, end), counted eight bytes a word.
inline std::size_t CountCsvQuotesByWords(const char* p, const char* end) {
  std::size_t count = 0;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    count += static_cast<std::size_t>(
        std::popcount(csv_scan::EqualBytes(word, csv_scan::Repeated('"'))));
    p += 8;
  }
  for (; p < end; ++p) count += *p == '"' ? 1 : 0;
  return count;
}

#ifdef VELMORA_CSV_SCAN_SSE2
// The same, sixteen bytes at a time.
inline std::size_t CountCsvQuotesBySse2(const char* p, const char* end) {
  const __m128i quote = _mm_set1_epi8('"');
  std::size_t count = 0;
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    count += static_cast<std::size_t>(
        std::popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote)))));
    p += 16;
  }
  return count + CountCsvQuotesByWords(p, end);
}
#endif

// The quotes in [p, end), by the fastest count the machine has.
inline std::size_t CountCsvQuotes(const char* p, const char* end) {
#ifdef VELMORA_CSV_SCAN_SSE2
  return CountCsvQuotesBySse2(p, end);
#else
  return CountCsvQuotesByWords(p, end);
#endif
}

// The first stop byte in [p, end), or end, by the fastest search the machine
// has.
template <bool kSeparatorStops>
const char* FindCsvStop(const char* p, const char* end) {
#ifdef VELMORA_CSV_SCAN_SSE2
  return FindCsvStopBySse2<kSeparatorStops>(p, end);
#else
  return FindCsvStopByWords<kSeparatorStops>(p, end);
#endif
}

}  // namespace velmora
