// The CSV writer and the streaming CSV reader.
#include "text/csv.h"

#include "text/csv_scan.h"

namespace velmora {
namespace {

// The separator, a quote and the line ends, which a value can hold only in
// quotes.
bool NeedsQuotes(std::string_view value) {
  const char* const end = value.data() + value.size();
  return FindCsvStop<true>(value.data(), end) != end;
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view value, bool quote) {
  if (!quote && !NeedsQuotes(value)) {
    out.append(value);
    return;
  }
  out += '"';
  for (std::size_t at = 0;;) {
    const std::size_t next = value.find('"', at);
    if (next == std::string_view::npos) {
      out.append(value.substr(at));
      break;
    }
    out.append(value.substr(at, next + 1 - at));
    out += '"';
    at = next + 1;
  }
  out += '"';
}

void CsvReader::EndField() {
  ends_.push_back({values_.size(), quoted_});
  quoted_ = false;
}

void CsvReader::EndRecord(const RecordSink& sink) {
  EndField();
  // The views are made once the record is whole: values_ may move as it
  // grows.
  record_.fields.resize(ends_.size());
  std::size_t begin = 0;
  for (std::size_t i = 0; i < ends_.size(); ++i) {
    record_.fields[i] = {std::string_view(values_).substr(begin, ends_[i].end - begin),
                         ends_[i].quoted};
    begin = ends_[i].end;
  }
  sink(record_);
  values_.clear();
  ends_.clear();
  record_bytes_ = 0;
  in_record_ = false;
  state_ = State::kFieldStart;
}

void CsvReader::Feed(std::string_view text, const RecordSink& sink) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    if (skip_lf_) {
      skip_lf_ = false;
      if (*p == '\n') {
        ++p;
        continue;
      }
    }
    if (!in_record_) {
      in_record_ = true;
      record_.line = line_;
    }
    const char* const start = p;
    switch (state_) {
      case State::kFieldStart:
        if (*p == '"') {
          quoted_ = true;
          state_ = State::kQuoted;
          ++p;
          break;
        }
        state_ = State::kUnquoted;
        [[fallthrough]];
      case State::kUnquoted: {
        const char* run = FindCsvStop<true>(p, end);
        values_.append(p, run);
        p = run;
        if (p == end) break;
        const char c = *p++;
        if (c == kCsvSeparator) {
          EndField();
          state_ = State::kFieldStart;
        } else if (c == '"') {
          throw CsvError(line_, "a quote inside a value that does not begin with one");
        } else {
          ++line_;
          skip_lf_ = c == '\r';
          EndRecord(sink);
        }
        break;
      }
      case State::kQuoted: {
        const char* run = FindCsvStop<false>(p, end);
        if (run != p) cr_in_value_ = false;
        values_.append(p, run);
        p = run;
        if (p == end) break;
        const char c = *p++;
        if (c == '"') {
          state_ = State::kQuoteInQuoted;
          break;
        }
        if (c == '\r' || !cr_in_value_) ++line_;
        cr_in_value_ = c == '\r';
        values_ += c;
        break;
      }
      case State::kQuoteInQuoted: {
        const char c = *p++;
        cr_in_value_ = false;
        if (c == '"') {
          values_ += c;
          state_ = State::kQuoted;
        } else if (c == kCsvSeparator) {
          EndField();
          state_ = State::kFieldStart;
        } else if (c == '\r' || c == '\n') {
          ++line_;
          skip_lf_ = c == '\r';
          EndRecord(sink);
        } else {
          throw CsvError(line_, "text after the closing quote of a value");
        }
        break;
      }
    }
    if (in_record_) {
      record_bytes_ += static_cast<std::size_t>(p - start);
      if (record_bytes_ > max_record_) {
        throw CsvError(record_.line,
                       "a record longer than " + std::to_string(max_record_) + " bytes");
      }
    }
  }
}

void CsvReader::Finish(const RecordSink& sink) {
  if (state_ == State::kQuoted) {
    throw CsvError(record_.line, "the text ends inside a quoted value");
  }
  if (in_record_) EndRecord(sink);
  skip_lf_ = false;
}

}  // namespace velmora
