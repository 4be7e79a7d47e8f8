// Text that arrives in pieces (a download, a file read a piece at a time)
// split into lines by the same rule as Lines and written again with CR LF
// after every line, in memory bounded by the pieces and not by the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text/file_piece_reader.h"
#include "text/local_file.h"
#include "text/sha256.h"

namespace velmora {

inline constexpr std::string_view kCrLf = "\r\n";

// The line rule of Lines for text in pieces: a line runs to the next CR or
// LF; after it one CR and then one LF are skipped, so CR LF, a lone CR and a
// lone LF each end one line and LF CR ends two. Every other byte, NUL
// included, belongs to a line. A CR that ends one piece is remembered, so
// that an LF starting the next one is part of the same line end.
class LineSplitter {
 public:
  // Calls on_piece(bytes, ended) for each stretch of a line in text, in
  // order: ended is true when a line end follows the stretch, which then
  // completes its line; false for the bytes after the last line end of text,
  // which the next piece continues.
  template <typename OnPiece>
  void Feed(std::string_view text, OnPiece&& on_piece) {
    const char* p = text.data();
    const char* end = p + text.size();
    if (skip_lf_ && p < end) {
      if (*p == '\n') ++p;
      skip_lf_ = false;
    }
    // The next LF is searched once and kept, so that text of lone CRs is not
    // searched again for each line; CR is searched only up to it.
    const char* lf = Find(p, end, '\n');
    while (p < end) {
      if (lf < p) lf = Find(p, end, '\n');
      const char* stop = Find(p, lf, '\r');
      if (stop == end) break;
      on_piece(std::string_view(p, static_cast<std::size_t>(stop - p)), true);
      in_line_ = false;
      p = stop + 1;
      if (*stop == '\r') {
        if (p == end) {
          skip_lf_ = true;
        } else if (*p == '\n') {
          ++p;
        }
      }
    }
    if (p < end) {
      on_piece(std::string_view(p, static_cast<std::size_t>(end - p)), false);
      in_line_ = true;
    }
  }

  // Whether a line has begun that no line end has completed yet.
  bool InLine() const { return in_line_; }

 private:
  static const char* Find(const char* from, const char* to, char c) {
    const void* found = std::memchr(from, c, static_cast<std::size_t>(to - from));
    return found ? static_cast<const char*>(found) : to;
  }

  bool skip_lf_ = false;
  bool in_line_ = false;
};

// The bytes that Lines::SetText followed by GetText gives for a whole text,
// made from the text's pieces as they come: every line followed by CR LF, a
// last line without a line end included.
class CrLfText {
 public:
  // Hands the bytes for text to out, in one or more calls. Lines that end in
  // CR LF already are their own output: a run of them goes out in one call,
  // as it stands in text, and only the other line ends are written anew.
  template <typename Out>
  void Feed(std::string_view text, Out&& out) {
    const char* const text_end = text.data() + text.size();
    const char* run = nullptr;  // bytes of text passed on unchanged, not yet handed out
    const char* run_end = nullptr;
    const auto flush = [&] {
      if (run != run_end) out(std::string_view(run, static_cast<std::size_t>(run_end - run)));
      run = run_end = nullptr;
    };
    splitter_.Feed(text, [&](std::string_view piece, bool ended) {
      const char* const piece_end = piece.data() + piece.size();
      if (ended && text_end - piece_end >= 2 && piece_end[0] == '\r' && piece_end[1] == '\n') {
        if (piece.data() != run_end) {
          flush();
          run = piece.data();
        }
        run_end = piece_end + 2;
        ++line_count_;
        return;
      }
      flush();
      if (!piece.empty()) out(piece);
      if (ended) {
        out(kCrLf);
        ++line_count_;
      }
    });
    flush();
  }
  // The end of the text: the line end that a last line without one gets.
  template <typename Out>
  void Finish(Out&& out) {
    if (!splitter_.InLine()) return;
    out(kCrLf);
    ++line_count_;
    splitter_ = LineSplitter();
  }

  std::uint64_t LineCount() const { return line_count_; }

 private:
  LineSplitter splitter_;
  std::uint64_t line_count_ = 0;
};

// A text file written from text that arrives in pieces, as Lines::SaveToFile
// would write the whole text, into a ReplacingFile: path is replaced only by
// Commit, and a writer destroyed without it leaves path as it was. Throws
// what ReplacingFile throws.
class TextFileWriter {
 public:
  explicit TextFileWriter(const std::string& path);

  void Write(std::string_view text);
  // Once the text is in: its last bytes go to the temporary file, and the
  // digest and size of the file as Commit would leave it. Nothing may be
  // written after it.
  FileDigest Finish();
  // Replaces path with the file; finishes it first when Finish was not
  // called.
  void Commit();
  std::uint64_t LineCount() const { return text_.LineCount(); }

 private:
  void Put(std::string_view bytes);

  ReplacingFile file_;
  CrLfText text_;
  std::string buffer_;
  Sha256 digest_;
  std::uint64_t size_ = 0;
  std::optional<FileDigest> finished_;
};

// A local text file read in pieces as the bytes that Lines::LoadFromFile
// followed by GetText gives for it. Throws what FileReader throws.
class TextFileReader {
 public:
  explicit TextFileReader(const std::string& path);

  // Fills the start of buffer and returns the count of bytes; 0 at the end.
  std::size_t Read(std::span<char> buffer);
  std::uint64_t LineCount() const { return text_.LineCount(); }

 private:
  FilePieceReader file_;
  CrLfText text_;
};

}  // namespace velmora
