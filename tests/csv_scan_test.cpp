// The search for the bytes that end a CSV value, each way of it against a
// byte-by-byte search: every stop byte at every place of a run and at every
// alignment of the run's start, runs shorter and longer than a block; and
// the count of quotes, each way of it.
#include "text/csv_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

const char* ByteByByte(const char* p, const char* end, bool separator_stops) {
  while (p < end && !IsCsvStop(*p, separator_stops)) ++p;
  return p;
}

using Search = const char* (*)(const char*, const char*);

struct Way {
  const char* name;
  Search search;
  bool separator_stops;
};

const Way kWays[] = {
    {"words, separator", &FindCsvStopByWords<true>, true},
    {"words, in quotes", &FindCsvStopByWords<false>, false},
#ifdef VELMORA_CSV_SCAN_SSE2
    {"SSE2, separator", &FindCsvStopBySse2<true>, true},
    {"SSE2, in quotes", &FindCsvStopBySse2<false>, false},
#endif
    {"best, separator", &FindCsvStop<true>, true},
    {"best, in quotes", &FindCsvStop<false>, false},
};

// Bytes next to a stop byte in value: each one's high bit set, one below and
// one above each stop, which a search by words could take for a stop.
constexpr std::string_view kFiller = "\xA2\xBB\x8D\x8A!#\x0C\x0E\x09\x0B:<a";

TEST(CsvScan, FindsTheFirstStopByteWhereverItLies) {
  for (const char stop : {'"', '\r', '\n', ';'}) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        for (std::size_t align = 0; align < 16; ++align) {
          // A stop byte at at (none when at is length), a second one after it,
          // and bytes past the end of the run that must not be looked at.
          std::string buffer(align, ';');
          for (std::size_t i = 0; i < length; ++i) buffer += kFiller[i % kFiller.size()];
          if (at < length) buffer[align + at] = stop;
          if (at + 3 < length) buffer[align + at + 3] = '"';
          buffer += std::string(16, '"');
          const char* const begin = buffer.data() + align;
          const char* const end = begin + length;
          for (const Way& way : kWays) {
            EXPECT_EQ(way.search(begin, end) - begin,
                      ByteByByte(begin, end, way.separator_stops) - begin)
                << way.name << ", stop " << int{stop} << " at " << at << " of " << length
                << ", aligned " << align;
          }
        }
      }
    }
  }
}

TEST(CsvScan, CountsTheQuotesAtEveryAlignment) {
  using Count = std::size_t (*)(const char*, const char*);
  const Count counts[] = {
      &CountCsvQuotesByWords,
#ifdef VELMORA_CSV_SCAN_SSE2
      &CountCsvQuotesBySse2,
#endif
      &CountCsvQuotes,
  };
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t align = 0; align < 16; ++align) {
      // Quotes at every third place, bytes like them between, and quotes
      // past the end that must not count.
      std::string buffer(align, '"');
      std::size_t quotes = 0;
      for (std::size_t i = 0; i < length; ++i) {
        const bool quote = i % 3 == 1;
        buffer += quote ? '"' : kFiller[i % kFiller.size()];
        quotes += quote ? 1 : 0;
      }
      buffer += std::string(16, '"');
      const char* const begin = buffer.data() + align;
      for (const Count count : counts) {
        EXPECT_EQ(count(begin, begin + length), quotes) << length << " bytes, aligned " << align;
      }
    }
  }
}

}  // namespace
}  // namespace velmora
