// Fetching and sending a member with its source dates.
#include "operations/dated_member.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/host_error.h"
#include "host/reply.h"
#include "operations/dates_companion.h"
#include "text/character_check.h"
#include "text/line_stream.h"
#include "text/local_file.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

constexpr std::string_view kQtemp = "QTEMP";
// The shape table holds one record of 10 digits; more is no shape.
constexpr std::size_t kMaxShapeBytes = 64;

// Only reply codes 200 through 299 count as success; a 1xx, 3xx or any error reply is treated as
// refused.
bool Positive(const Reply& reply) {
  return reply.code >= 200 && reply.code <= 299;
}

// Cuts at the first CR or LF, whichever comes first; text with neither comes back whole, since
// substr up to npos takes the rest.
std::string FirstLine(std::string_view text) {
  return std::string(text.substr(0, text.find_first_of("\r\n")));
}

// The two local files of a dated download, made as its first bytes come: the
// source of the text after each line's 12 digits, and the companion of the
// lines whole.
class DatedFiles {
 public:
  // folders and path are held by reference and member as a view, so all three must outlive the
  // object; DownloadDatedMember passes its own parameters, which do.
  DatedFiles(const std::vector<std::string>& folders, const std::string& path,
             std::string_view member)
      : folders_(folders), path_(path), member_(member) {}

  // Open runs on every feed but makes the files only on the first one. The splitter hands out
  // pieces of lines, with ended true when a line break closes the piece.
  void Feed(std::string_view bytes) {
    Open();
    splitter_.Feed(bytes, [this](std::string_view piece, bool ended) { Piece(piece, ended); });
  }

  // Replaces the source and its companion, unless replace refuses the
  // source as fetched: then both temporary files go and the local files stay.
  // written hears of the source as soon as it is replaced.
  DownloadedMember Commit(const ReplaceCheck& replace, const SourceWritten& written) {
    // Calling Open here makes both files for an empty member too, where Feed never ran. A last
    // line without a line break is then closed as if it had one, so it gets its stamp check, its
    // CR LF and its count.
    Open();
    if (splitter_.InLine()) Piece({}, true);
    const FileDigest digest = source_->Finish();
    // With no replace check the files are always replaced. The source is committed and reported
    // before the companion, so a failing source commit leaves the companion uncommitted too.
    const bool replaced = !replace || replace(digest);
    if (replaced) {
      source_->Commit();
      if (written) written(digest);
      companion_->Commit();
    }
    return {records_, substituted_.Count(), digest, replaced};
  }

 private:
  void Open() {
    if (source_) return;
    for (const std::string& folder : folders_) CreateFolder(folder);
    CreateCompanionFolders(path_);
    source_.emplace(path_);
    companion_.emplace(CompanionPath(path_));
  }

  void Piece(std::string_view piece, bool ended) {
    // Collects the first 12 bytes of each line in stamp_, even when they arrive split across
    // pieces. For example, pieces "000100" and "240101 TEXT" take 6 bytes each, and only " TEXT"
    // goes on as text.
    if (stamp_.size() < kStampDigits) {
      const std::size_t take = std::min(kStampDigits - stamp_.size(), piece.size());
      stamp_.append(piece.substr(0, take));
      piece.remove_prefix(take);
      if (stamp_.size() == kStampDigits) {
        // The stamp is checked before anything of it is written, and it goes to the companion
        // only. The source gets the text alone.
        if (!ParseStamp(stamp_)) Undated();
        companion_->Write(stamp_);
      }
    }
    if (!piece.empty()) {
      source_->Write(piece);
      companion_->Write(piece);
      substituted_.Feed(piece);
    }
    if (!ended) return;
    // A line that ends before its 12 digits are complete, an empty line included, is undated.
    if (stamp_.size() < kStampDigits) Undated();
    // Every line ends in CR LF locally, whatever break the host used.
    source_->Write(kCrLf);
    companion_->Write(kCrLf);
    substituted_.Feed(kCrLf);
    ++records_;
    stamp_.clear();
  }

  // records_ counts finished lines, so records_ + 1 is the 1-based number of the record under way.
  [[noreturn]] void Undated() const {
    throw UndatedRecordError("Record " + std::to_string(records_ + 1) + " of member " +
                             std::string(member_) +
                             " came from the host without its sequence number and date: \"" +
                             WithVisibleControls(stamp_) + "\".");
  }

  const std::vector<std::string>& folders_;
  const std::string& path_;
  std::string_view member_;
  std::optional<TextFileWriter> source_;
  std::optional<TextFileWriter> companion_;
  LineSplitter splitter_;
  std::string stamp_;  // the first characters of the line under way, up to its 12 digits
  std::uint64_t records_ = 0;
  SubstitutedLineCount substituted_;
};

// The lines to send, each its 12 digits, its text and CR LF, handed out a
// buffer at a time.
class DatedLinesText {
 public:
  DatedLinesText(std::span<const std::string_view> texts, std::span<const SourceStamp> stamps)
      : texts_(texts), stamps_(stamps) {}

  // Fills as much of buffer as it can, across line boundaries. A line is built in pending_ when
  // its first byte is due, and offset_ carries a line that did not fit into the next call. For
  // example, with an 8-byte buffer a 16-byte line (12 digits, "AB", CR LF) takes two calls. A
  // return of 0 means every line has been handed out. stamps must hold at least as many entries as
  // texts.
  std::size_t Read(std::span<char> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size() && line_ < texts_.size()) {
      if (offset_ == 0) {
        pending_ = StampText(stamps_[line_]);
        pending_.append(texts_[line_]);
        pending_.append(kCrLf);
      }
      const std::size_t count = std::min(pending_.size() - offset_, buffer.size() - filled);
      std::memcpy(buffer.data() + filled, pending_.data() + offset_, count);
      filled += count;
      offset_ += count;
      if (offset_ == pending_.size()) {
        ++line_;
        offset_ = 0;
      }
    }
    return filled;
  }

 private:
  std::span<const std::string_view> texts_;
  std::span<const SourceStamp> stamps_;
  std::size_t line_ = 0;
  std::size_t offset_ = 0;
  std::string pending_;
};

}  // namespace

// Runs the shape query into a table in QTEMP, fetches its record, and drops the table whether or
// not the fetch worked.
SourceShapeLookup LookUpSourceShape(TAS400Connection& connection, const std::string& lib,
                                    const std::string& file) {
  const Reply created = connection.RemoteCommand(ShapeQueryCommand(lib, file));
  using Outcome = SourceShapeLookup::Outcome;
  if (!Positive(created)) {
    return {Outcome::kRefused, std::nullopt, "the host did not run RUNSQL: " + HostWords(created)};
  }
  std::string record;
  try {
    connection.GetMember(kQtemp, kShapeTable, kShapeTable, [&](std::string_view bytes) {
      // Caps the record at kMaxShapeBytes: with 60 bytes held, a 10-byte chunk adds only 4, and
      // once 64 bytes are held every later chunk adds nothing.
      record.append(bytes.substr(0, kMaxShapeBytes - std::min(kMaxShapeBytes, record.size())));
    });
  } catch (const ReplyError& refused) {
    // The drop's reply is ignored, so a failing drop cannot hide the refusal being returned.
    connection.SendRemoteCommand(DropTableCommand(kShapeTable), Otherwise::kIgnore);
    return {Outcome::kRefused, std::nullopt,
            "the host did not send the file's shape: " + FirstLine(refused.what())};
  }
  connection.SendRemoteCommand(DropTableCommand(kShapeTable), Otherwise::kIgnore);
  // Only the first line of the fetched bytes is parsed as the shape record.
  const std::optional<SourceShape> shape = ParseShapeRecord(FirstLine(record));
  if (!shape) {
    return {Outcome::kNoSourceFile, std::nullopt,
            "the host's catalog has no source text column (SRCDTA) for " + lib + "/" + file};
  }
  if (std::string problem = ShapeProblem(*shape); !problem.empty()) {
    return {Outcome::kUnconvertible, std::nullopt,
            "source file " + lib + "/" + file + " " + problem};
  }
  return {Outcome::kFound, shape, {}};
}

DownloadedMember DownloadDatedMember(TAS400Connection& connection, std::string_view lib,
                                     std::string_view file, std::string_view member,
                                     const SourceShape& shape,
                                     const std::vector<std::string>& folders,
                                     const std::string& path, TransferProgress& progress,
                                     const ReplaceCheck& replace, const SourceWritten& written) {
  // Removes both the dated table and the alias, ignoring the host's replies to either command.
  const auto drop = [&connection] {
    connection.SendRemoteCommand(DropTableCommand(kDatedTable), Otherwise::kIgnore);
    connection.SendRemoteCommand(DropAliasCommand(), Otherwise::kIgnore);
  };
  // Both commands are sent before either reply is awaited, and the replies are checked in order.
  // The first one that is not positive drops both objects and throws its text.
  const Ticket alias =
      connection.SendRemoteCommand(CreateAliasCommand(lib, file, member), Otherwise::kKeep);
  const Ticket table =
      connection.SendRemoteCommand(CreateDatedTableCommand(shape), Otherwise::kKeep);
  const Reply alias_reply = connection.Await(alias);
  const Reply table_reply = connection.Await(table);
  for (const Reply* reply : {&alias_reply, &table_reply}) {
    if (Positive(*reply)) continue;
    drop();
    throw ReplyError(reply->Text());
  }
  DatedFiles files(folders, path, member);
  try {
    connection.GetMember(kQtemp, kDatedTable, kDatedTable, [&](std::string_view bytes) {
      files.Feed(bytes);
      progress.Moved(bytes.size());
    });
  } catch (const ReplyError&) {
    drop();
    throw;
  }
  // Dropping happens before Commit, so the tables go even when replace refuses the files.
  drop();
  return files.Commit(replace, written);
}

void SendDatedMember(TAS400Connection& connection, std::string_view lib, std::string_view file,
                     std::string_view member, const SourceShape& shape,
                     std::span<const std::string_view> texts, std::span<const SourceStamp> stamps,
                     std::string_view name) {
  const auto clean_up = [&connection] {
    connection.SendRemoteCommand(DropTableCommand(kUploadTable), Otherwise::kIgnore);
    connection.SendRemoteCommand(DeleteSourceCopyCommand(), Otherwise::kIgnore);
  };
  // Cleans up and returns the error for the caller to throw, with the local name and the host's
  // words.
  const auto refused = [&](const std::string& words) {
    clean_up();
    return DatedSendError(std::string(name) +
                          " was not sent with its source dates, and the member on the host is "
                          "as it was: " +
                          words);
  };
  // Everything up to the CPYF works in QTEMP: the member changes in that one
  // command or not at all.
  const Ticket table =
      connection.SendRemoteCommand(CreateUploadTableCommand(shape), Otherwise::kKeep);
  // Both commands are pipelined and then awaited in order; the first refusal found cleans up and
  // throws.
  const Ticket copy =
      connection.SendRemoteCommand(CreateSourceCopyCommand(shape), Otherwise::kKeep);
  const Reply table_reply = connection.Await(table);
  const Reply copy_reply = connection.Await(copy);
  for (const Reply* reply : {&table_reply, &copy_reply}) {
    if (!Positive(*reply)) throw refused(HostWords(*reply));
  }
  DatedLinesText text(texts, stamps);
  try {
    // SendMember pulls bytes through text.Read until it returns 0; the returned ticket is then
    // awaited for the host's verdict on the upload.
    connection.Await(
        connection.SendMember(kQtemp, kUploadTable, kUploadTable,
                              [&text](std::span<char> buffer) { return text.Read(buffer); }));
  } catch (const ReplyError& upload_refused) {
    throw refused(FirstLine(upload_refused.what()));
  }
  // The insert runs before the member replacement, and the replacement runs only when the insert
  // was positive, so a refused insert leaves the member untouched.
  for (const std::string& command :
       {InsertDatedLinesCommand(), ReplaceMemberCommand(lib, file, member)}) {
    const Reply reply = connection.RemoteCommand(command);
    if (!Positive(reply)) throw refused(HostWords(reply));
  }
  // The QTEMP objects are removed on success as well.
  clean_up();
}

}  // namespace velmora
