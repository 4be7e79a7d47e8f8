// The CSV reader fed the same text three ways: in one piece, where most
// records are read whole at once; in three pieces cut where the input says;
// and a byte at a time, where every record goes through the steps of the
// states. All three must give the same records, values, quoting and lines,
// or the same fault at the same line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/csv.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

struct Read {
  std::vector<std::string> records;  // each field's quoting and value, one after the other
  std::string fault;
  bool operator==(const Read&) const = default;
};

Read ReadPieces(const std::vector<std::string_view>& pieces) {
  Read read;
  // A small limit, so that long records meet it too.
  velmora::CsvReader reader(64);
  const velmora::CsvReader::RecordSink sink = [&](const velmora::CsvRecord& record) {
    std::string fields = std::to_string(record.line);
    for (const velmora::CsvField& field : record.fields) {
      fields.append(field.quoted ? "|q" : "|u").append(std::to_string(field.value.size()));
      fields.append(":").append(field.value);
    }
    read.records.push_back(fields);
  };
  try {
    for (std::string_view piece : pieces) reader.Feed(piece, sink);
    reader.Finish(sink);
  } catch (const velmora::CsvError& error) {
    read.fault = error.what();
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t first = text.empty() ? 0 : data[0] % (text.size() + 1);
  const std::size_t second =
      first + (text.size() == first ? 0 : data[1] % (text.size() - first + 1));

  const Read whole = ReadPieces({text});
  Require(ReadPieces({text.substr(0, first), text.substr(first, second - first),
                      text.substr(second)}) == whole);
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < text.size(); ++i) bytes.push_back(text.substr(i, 1));
  Require(ReadPieces(bytes) == whole);
  return 0;
}
