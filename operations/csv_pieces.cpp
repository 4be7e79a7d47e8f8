// A CSV file's checks, piece by piece on several threads.
#include "operations/csv_pieces.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "operations/field_values.h"
#include "text/csv.h"
#include "text/csv_scan.h"
#include "text/local_file.h"

namespace velmora {
namespace {

struct Piece {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  bool first = false;  // the file's first piece, whose first record is the header
};

// Where the piece of text ends: after its last line feed with an even count
// of quotes before it; 0 when none has.
std::size_t PieceEnd(std::string_view text) {
  std::size_t quotes = CountCsvQuotes(text.data(), text.data() + text.size());
  for (std::size_t at = text.size(); at > 0; --at) {
    const char c = text[at - 1];
    if (c == '"') {
      --quotes;
    } else if (c == '\n' && quotes % 2 == 0) {
      return at;
    }
  }
  return 0;
}

// The pieces in order, to the threads that check them; the count of records
// of those that passed, and whether any failed.
class PieceChecks {
 public:
  PieceChecks(const FieldLayout& layout, const std::string& file, const std::string& csv_name,
              bool utf8, const CsvPieces& pieces)
      : layout_(layout), file_(file), csv_name_(csv_name), utf8_(utf8) {
    // A piece with a thread, one waiting for each thread, and the one read.
    for (unsigned i = 0; i < 2 * pieces.threads + 1; ++i) {
      free_.push_back(std::make_unique<char[]>(2 * pieces.size));
    }
    for (unsigned i = 0; i < pieces.threads; ++i) threads_.emplace_back([this] { Work(); });
  }

  // Stops the threads, once the pieces they check are done.
  ~PieceChecks() {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
      failed_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  PieceChecks(const PieceChecks&) = delete;
  PieceChecks& operator=(const PieceChecks&) = delete;

  // A buffer for the next piece; nothing once a piece has failed.
  std::unique_ptr<char[]> FreeBuffer() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || !free_.empty(); });
    if (failed_) return nullptr;
    std::unique_ptr<char[]> buffer = std::move(free_.back());
    free_.pop_back();
    return buffer;
  }

  void Check(Piece piece) {
    {
      const std::lock_guard lock(mutex_);
      waiting_.push_back(std::move(piece));
    }
    changed_.notify_all();
  }

  // Once every piece is handed over: the records, or nothing.
  std::optional<std::uint64_t> Records() {
    std::unique_lock lock(mutex_);
    ended_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return failed_ || (waiting_.empty() && busy_ == 0); });
    if (failed_) return std::nullopt;
    return records_;
  }

 private:
  void Work() {
    for (;;) {
      Piece piece;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failed_ || ended_ || !waiting_.empty(); });
        if (failed_ || waiting_.empty()) return;
        piece = std::move(waiting_.front());
        waiting_.pop_front();
        ++busy_;
      }
      const std::optional<std::uint64_t> records = Passed(piece);
      {
        const std::lock_guard lock(mutex_);
        --busy_;
        if (records) {
          records_ += *records;
        } else {
          failed_ = true;
        }
        free_.push_back(std::move(piece.bytes));
      }
      changed_.notify_all();
    }
  }

  std::optional<std::uint64_t> Passed(const Piece& piece) const {
    CsvFileCheck check(layout_, file_, csv_name_, utf8_);
    if (!piece.first) check.HeaderRead();
    CsvReader reader;
    const CsvReader::RecordSink sink = [&](const CsvRecord& record) { check.Check(record); };
    try {
      reader.Feed(std::string_view(piece.bytes.get(), piece.size), sink);
      reader.Finish(sink);
      check.Finish();
    } catch (...) {
      // The check in order says what is wrong, or throws it again.
      return std::nullopt;
    }
    return check.RecordCount();
  }

  const FieldLayout& layout_;
  const std::string& file_;
  const std::string& csv_name_;
  const bool utf8_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<char[]>> free_;
  std::deque<Piece> waiting_;
  unsigned busy_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  std::uint64_t records_ = 0;
  std::vector<std::thread> threads_;  // last: they start once the rest is there
};

}  // namespace

std::optional<std::uint64_t> CheckCsvFileInPieces(
    const std::string& csv_path, const FieldLayout& layout, const std::string& file,
    const std::string& csv_name, bool utf8, FirstLineNotUtf8* characters, const CsvPieces& pieces) {
  FileReader reader(csv_path);
  PieceChecks checks(layout, file, csv_name, utf8, pieces);
  // Each piece begins with what the last one left after its end, the start
  // of a record, and goes on with the next pieces.size bytes of the file.
  std::unique_ptr<char[]> buffer = checks.FreeBuffer();
  std::size_t held = 0;
  bool first = true;
  while (buffer) {
    const std::size_t got = reader.Read(std::span<char>(buffer.get() + held, pieces.size));
    if (characters) characters->Feed(std::string_view(buffer.get() + held, got));
    const std::size_t size = held + got;
    if (got == 0) {
      checks.Check({std::move(buffer), size, first});
      return checks.Records();
    }
    const std::size_t end = PieceEnd(std::string_view(buffer.get(), size));
    held = size - end;
    // What is left must leave room for the next read.
    if (held > pieces.size) return std::nullopt;
    if (end == 0) continue;
    std::unique_ptr<char[]> next = checks.FreeBuffer();
    if (!next) break;
    std::memcpy(next.get(), buffer.get() + end, held);
    checks.Check({std::move(buffer), end, first});
    first = false;
    buffer = std::move(next);
  }
  return std::nullopt;
}

}  // namespace velmora
