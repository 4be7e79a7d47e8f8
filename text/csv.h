// CSV as RFC 4180 writes it, with ';' between fields: a field holding the
// separator, a quote or a line end is put in quotes and its quotes doubled.
// The reader takes text in pieces, keeps its state from one piece to the
// next and holds one record at a time, so that memory stays bounded whatever
// the size of the file. A record's values are views of the text fed where
// they lie in it as they are, and of one buffer of the reader, which it
// reuses, where they do not (a doubled quote, a record that two pieces
// share), so that most values are never copied and reading allocates
// nothing once the buffer has the size of the widest record.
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
// The same field written at out, which has room for 2 * value.size() + 2
// bytes; returns its end.
char* PutCsvField(char* out, std::string_view value, bool quote);

struct CsvField {
  // Without its quotes, doubled quotes made single; a view into the text
  // fed or the reader's buffer, valid while the sink that got the record
  // runs.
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
// max_record bytes, its line end not counted.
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

  // A value of the record under way: a view of the text fed when it lies
  // wholly in it as it is, else held_ from held_at.
  struct Value {
    const char* text;
    std::size_t held_at;
    std::size_t size;
    bool quoted;
  };

  // Most records lie wholly in the text fed and break no rule: such a
  // record starting at p is read here in one go, without the steps of the
  // states, and the text after it returned. Anything else returns nullptr,
  // and the steps read the record from p.
  const char* ReadWholeRecord(const char* p, const char* end);
  // Counts the bytes of the record from counted_ up to to against the
  // limit, throwing past it: every byte before the one that ends the record
  // counts, wherever the text is cut into pieces.
  void CountRecordBytes(const char* to);
  // Moves the value under way up to to into held_.
  void HoldValue(const char* to);
  void EndField(const char* to);
  void EndRecord(const RecordSink& sink);
  // Moves the record under way into held_ before the text it views goes.
  void HoldRecord(const char* end);

  std::size_t max_record_;
  // The values of the record that could not be views of the text: those
  // with a doubled quote, and those of a record that goes on in the next
  // text.
  std::string held_;
  std::vector<Value> values_;          // of the record so far
  const char* value_begin_ = nullptr;  // of the value under way, the part not held
  const char* value_end_ = nullptr;    // of a quoted value, at its closing quote
  bool value_held_ = false;            // the value under way begins in held_
  std::size_t value_offset_ = 0;       // where, when it does
  bool quoted_ = false;                // of the value under way
  CsvRecord record_;
  std::size_t record_bytes_ = 0;
  const char* counted_ = nullptr;  // in the text fed, where the bytes counted end
  State state_ = State::kFieldStart;
  bool in_record_ = false;
  bool skip_lf_ = false;      // a CR ended the last record: an LF after it is part of that end
  bool cr_in_value_ = false;  // a quoted value's last byte was CR: an LF next ends no new line
  std::uint64_t line_ = 1;
};

}  // namespace velmora
