// The CSV writer and the streaming CSV reader.
#include "text/csv.h"

#include <algorithm>
#include <cstring>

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

char* PutCsvField(char* out, std::string_view value, bool quote) {
  if (!quote && !NeedsQuotes(value)) {
    std::memcpy(out, value.data(), value.size());
    return out + value.size();
  }
  *out++ = '"';
  for (;;) {
    const void* const found = std::memchr(value.data(), '"', value.size());
    const std::size_t count =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - value.data()) + 1
              : value.size();
    std::memcpy(out, value.data(), count);
    out += count;
    if (!found) break;
    *out++ = '"';
    value.remove_prefix(count);
  }
  *out++ = '"';
  return out;
}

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

void CsvReader::HoldValue(const char* to) {
  if (!value_held_) {
    value_held_ = true;
    value_offset_ = held_.size();
  }
  if (to != value_begin_) held_.append(value_begin_, static_cast<std::size_t>(to - value_begin_));
}

void CsvReader::EndField(const char* to) {
  if (value_held_) {
    HoldValue(to);
    values_.push_back({nullptr, value_offset_, held_.size() - value_offset_, quoted_});
  } else {
    values_.push_back({value_begin_, 0, static_cast<std::size_t>(to - value_begin_), quoted_});
  }
  value_held_ = false;
  quoted_ = false;
}

void CsvReader::EndRecord(const RecordSink& sink) {
  // The views of held values are made once the record is whole: held_ may
  // move as it grows.
  record_.fields.resize(values_.size());
  for (std::size_t i = 0; i < values_.size(); ++i) {
    const Value& value = values_[i];
    const char* const data = value.text ? value.text : held_.data() + value.held_at;
    record_.fields[i] = {std::string_view(data, value.size), value.quoted};
  }
  sink(record_);
  values_.clear();
  held_.clear();
  record_bytes_ = 0;
  in_record_ = false;
  state_ = State::kFieldStart;
}

void CsvReader::HoldRecord(const char* end) {
  // The value under way grows at the end of held_: one held already is moved
  // there again past the values held now.
  const std::size_t under_way = value_held_ ? held_.size() - value_offset_ : 0;
  for (Value& value : values_) {
    if (!value.text) continue;
    value.held_at = held_.size() - under_way;
    held_.append(value.text, value.size);
    value.text = nullptr;
  }
  if (value_held_) {
    const auto from = held_.begin() + static_cast<std::ptrdiff_t>(value_offset_);
    std::rotate(from, from + static_cast<std::ptrdiff_t>(under_way), held_.end());
    value_offset_ = held_.size() - under_way;
  }
  // A quote that ends the text is no part of the value until the text that
  // follows shows it doubled.
  HoldValue(state_ == State::kQuoteInQuoted ? value_end_ : end);
  value_begin_ = nullptr;
  value_end_ = nullptr;
}

const char* CsvReader::ReadWholeRecord(const char* p, const char* end) {
  const char* const begin = p;
  for (;;) {
    if (p == end) return nullptr;
    if (*p == '"') {
      // A quoted value, whose doubled quotes are held as single ones.
      const char* from = p + 1;
      std::size_t held_at = std::string::npos;
      const char* close = nullptr;
      for (;;) {
        const char* const quote = FindCsvStop<false>(from, end);
        if (quote == end || *quote != '"' || quote + 1 == end) return nullptr;
        if (quote[1] != '"') {
          close = quote;
          break;
        }
        if (held_at == std::string::npos) held_at = held_.size();
        held_.append(from, static_cast<std::size_t>(quote + 1 - from));
        from = quote + 2;
      }
      if (held_at == std::string::npos) {
        values_.push_back({p + 1, 0, static_cast<std::size_t>(close - p - 1), true});
      } else {
        held_.append(from, static_cast<std::size_t>(close - from));
        values_.push_back({nullptr, held_at, held_.size() - held_at, true});
      }
      p = close + 1;
    } else {
      const char* const run = FindCsvStop<true>(p, end);
      if (run == end || *run == '"') return nullptr;
      values_.push_back({p, 0, static_cast<std::size_t>(run - p), false});
      p = run;
    }
    const char c = *p++;
    if (c == kCsvSeparator) continue;
    if ((c != '\r' && c != '\n') || static_cast<std::size_t>(p - 1 - begin) > max_record_) {
      return nullptr;
    }
    if (c == '\r') {
      if (p == end) {
        skip_lf_ = true;
      } else if (*p == '\n') {
        ++p;
      }
    }
    return p;
  }
}

void CsvReader::CountRecordBytes(const char* to) {
  record_bytes_ += static_cast<std::size_t>(to - counted_);
  counted_ = to;
  if (record_bytes_ > max_record_) {
    throw CsvError(record_.line, "a record longer than " + std::to_string(max_record_) + " bytes");
  }
}

void CsvReader::Feed(std::string_view text, const RecordSink& sink) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // The record under way, if any, was held at the end of the last text: its
  // value goes on here.
  value_begin_ = p;
  value_end_ = p;
  counted_ = p;
  while (p < end) {
    if (skip_lf_) {
      skip_lf_ = false;
      if (*p == '\n') {
        ++p;
        continue;
      }
    }
    if (!in_record_) {
      record_.line = line_;
      if (const char* const next = ReadWholeRecord(p, end)) {
        ++line_;
        EndRecord(sink);
        p = next;
        continue;
      }
      values_.clear();
      held_.clear();
      in_record_ = true;
      value_begin_ = p;
      counted_ = p;
    }
    // Every byte before the one a step looks at first is counted against the
    // limit, so that the limit and a fault there come in the same order
    // wherever the text is cut.
    CountRecordBytes(p);
    switch (state_) {
      case State::kFieldStart:
        if (*p == '"') {
          quoted_ = true;
          state_ = State::kQuoted;
          value_begin_ = ++p;
          break;
        }
        state_ = State::kUnquoted;
        [[fallthrough]];
      case State::kUnquoted: {
        const char* const run = FindCsvStop<true>(p, end);
        p = run;
        if (p == end) break;
        CountRecordBytes(run);
        const char c = *p++;
        if (c == kCsvSeparator) {
          EndField(run);
          value_begin_ = p;
          state_ = State::kFieldStart;
        } else if (c == '"') {
          throw CsvError(line_, "a quote inside a value that does not begin with one");
        } else {
          ++line_;
          skip_lf_ = c == '\r';
          EndField(run);
          EndRecord(sink);
        }
        break;
      }
      case State::kQuoted: {
        const char* const run = FindCsvStop<false>(p, end);
        if (run != p) cr_in_value_ = false;
        p = run;
        if (p == end) break;
        const char c = *p++;
        if (c == '"') {
          value_end_ = run;
          state_ = State::kQuoteInQuoted;
          break;
        }
        // A line end inside quotes belongs to the value, which goes on.
        if (c == '\r' || !cr_in_value_) ++line_;
        cr_in_value_ = c == '\r';
        break;
      }
      case State::kQuoteInQuoted: {
        const char c = *p++;
        cr_in_value_ = false;
        if (c == '"') {
          // A doubled quote: the value holds one, and is held from here on.
          HoldValue(value_end_);
          held_ += '"';
          value_begin_ = p;
          state_ = State::kQuoted;
        } else if (c == kCsvSeparator) {
          EndField(value_end_);
          value_begin_ = p;
          state_ = State::kFieldStart;
        } else if (c == '\r' || c == '\n') {
          ++line_;
          skip_lf_ = c == '\r';
          EndField(value_end_);
          EndRecord(sink);
        } else {
          throw CsvError(line_, "text after the closing quote of a value");
        }
        break;
      }
    }
  }
  if (in_record_) {
    CountRecordBytes(end);
    HoldRecord(end);
  }
}

void CsvReader::Finish(const RecordSink& sink) {
  if (state_ == State::kQuoted) {
    throw CsvError(record_.line, "the text ends inside a quoted value");
  }
  if (in_record_) {
    // Every value is held: the text it came from is gone.
    EndField(value_begin_);
    EndRecord(sink);
  }
  skip_lf_ = false;
}

}  // namespace velmora
