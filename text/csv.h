// CSV as RFC 4180 writes it, with ';' between fields: a field holding the
// separator, a quote or a line end is put in quotes and its quotes doubled.
// The reader takes text in pieces, keeps its state from one piece to the
// next and holds one record at a time, so that memory stays bounded whatever
// the size of the file; the values of a record lie in one buffer of the
// reader, which it reuses, so that reading allocates nothing once the buffer
// has the size of the widest record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/error.h"

namespace velmora {

inline constexpr char kCsvSeparator = ';';
inline constexpr std::string_view kCsvRecordEnd = "\r\n";

// Appends value to out as one field: in quotes, with every quote inside
// doubled, when quote is set or the value holds ';', '"', CR or LF; as it is
// otherwise. Separators and record ends are the caller's.
void AppendCsvField(std::string& out, std::string_view value, bool quote);

struct CsvField {
  // Without its quotes, doubled quotes made single; a view into the reader's
  // buffer, valid while the sink that got the record runs.
  std::string_view value;
  bool quoted = false;
};

struct CsvRecord {
  std::vector<CsvField> fields;
  std::uint64_t line = 0;  // where the record begins, counted from 1

  // A line with nothing on it, which RFC 4180 reads as one empty field.
  bool EmptyLine() const {
    return fields.size() == 1 && !fields.front().quoted && fields.front().value.empty();
  }
};

// Text that breaks the rules of the format: the message says what and where.
class CsvError : public Error {
 public:
  CsvError(std::uint64_t line, const std::string& problem)
      : Error("line " + std::to_string(line) + ": " + problem), line_(line), problem_(problem) {}
  std::uint64_t Line() const { return line_; }
  // What is wrong, without the line.
  const std::string& Problem() const { return problem_; }

 private:
  std::uint64_t line_;
  std::string problem_;
};

// The largest record the reader holds, quotes and separators counted: a
// record of the host is at most 32766 bytes, each of which may be a doubled
// quote.
inline constexpr std::size_t kMaxCsvRecord = std::size_t{1} << 17;

// Reads records from text in pieces. CR LF, a lone LF and a lone CR each end
// a record (and a line) outside quotes; inside quotes they belong to the
// value, and the line count goes on. A quote may begin a field only, and
// after the quote that closes it only ';' or a line end may follow. Throws
// CsvError for text that breaks these rules and for a record longer than
// max_record bytes.
class CsvReader {
 public:
  using RecordSink = std::function<void(const CsvRecord&)>;

  explicit CsvReader(std::size_t max_record = kMaxCsvRecord) : max_record_(max_record) {}

  // Hands every record that text completes to sink, in order.
  void Feed(std::string_view text, const RecordSink& sink);
  // The end of the text: a last record without a line end goes to sink.
  // Throws CsvError when the text ends inside a quoted value.
  void Finish(const RecordSink& sink);

 private:
  enum class State { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted };

  // Where a value of the record ends in values_, and how it began.
  struct FieldEnd {
    std::size_t end;
    bool quoted;
  };

  void EndField();
  void EndRecord(const RecordSink& sink);

  std::size_t max_record_;
  std::string values_;          // the values of the record so far, one after the other
  std::vector<FieldEnd> ends_;  // of the values of the record but the last
  bool quoted_ = false;         // of the last value
  CsvRecord record_;
  std::size_t record_bytes_ = 0;
  State state_ = State::kFieldStart;
  bool in_record_ = false;
  bool skip_lf_ = false;      // a CR ended the last record: an LF after it is part of that end
  bool cr_in_value_ = false;  // a quoted value's last byte was CR: an LF next ends no new line
  std::uint64_t line_ = 1;
};

}  // namespace velmora
