// GetData and SetData, as text and as CSV, and the layout both read first.
#include "operations/data_transfer.h"

#include <algorithm>
#include <optional>

#include "host/host_error.h"
#include "host/reply.h"
#include "operations/character_warnings.h"
#include "operations/csv_data.h"
#include "operations/member_file.h"
#include "operations/object_name.h"
#include "operations/read_ahead.h"
#include "text/character_check.h"
#include "text/line_stream.h"
#include "text/local_file.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// An outfile of DSPFFD holds about a kilobyte a field; a record format has at
// most 8000 fields.
constexpr std::size_t kMaxLayoutText = std::size_t{16} << 20;
// How much of LIB/FILE.CSV is gathered before it goes to the file.
constexpr std::size_t kCsvFilePiece = 256 * 1024;

std::string FileName(const std::string& lib, const std::string& file) {
  return lib + "/" + file;
}

bool Done(const Reply& reply) {
  return reply.code >= 200 && reply.code < 300;
}

// A command the operation cannot go on without: what failed, with the host's
// words.
void RequireDone(const Reply& reply, const std::string& what) {
  if (!Done(reply)) throw ReplyError(what + ": " + OneLine(reply));
}

// The layout's check before a text transfer: a field that text cannot move
// stops the operation; a host that does not give the fields is warned of.
void CheckLayoutForText(TAS400Connection& connection, const std::string& lib,
                        const std::string& file, const ProgressSink& progress) {
  const std::string name = FileName(lib, file);
  Report(progress, {ProgressStep::kReadingLayout, name});
  try {
    const FieldLayout layout = ReadFieldLayout(connection, lib, file);
    if (const Field* field = FirstFieldNotMovedAsText(layout)) {
      throw Error(TextTransferRefusal(name, *field));
    }
  } catch (const LayoutRefusedError& refused) {
    Report(progress,
           {.step = ProgressStep::kLayoutUnchecked, .subject = name, .other = refused.Words()});
  }
}

FieldLayout ReadLayoutForCsv(TAS400Connection& connection, const std::string& lib,
                             const std::string& file, const ProgressSink& progress) {
  Report(progress, {ProgressStep::kReadingLayout, FileName(lib, file)});
  return ReadFieldLayout(connection, lib, file);
}

// The delimited work file, new, of a record length that holds the longest
// line of the file's records.
void CreateDelimitedFile(TAS400Connection& connection, const FieldLayout& layout) {
  const int width = std::clamp(LongestCsvLine(layout), 1, kMaxRecordLength);
  for (std::string_view work_file : {kDelimitedFile, kErrorFile, kCopyFile}) {
    // Left by an earlier operation of the same session; none is as good.
    connection.SendRemoteCommand(DeleteWorkFileCommand(work_file), Otherwise::kIgnore);
  }
  RequireDone(connection.RemoteCommand(CreateWorkFileCommand(kDelimitedFile, width)),
              "The host did not create the work file QTEMP/" + std::string(kDelimitedFile));
}

// LIB/FILE.CSV written from the host's delimited records as they arrive,
// into a file that replaces the older one only once it is whole.
class CsvFileDownload {
 public:
  CsvFileDownload(const FieldLayout& layout, const std::string& member_path, std::string folder,
                  std::string path)
      : text_(layout, member_path), folder_(std::move(folder)), path_(std::move(path)) {}

  void Write(std::string_view bytes) {
    Open();
    substituted_.Feed(bytes);
    text_.Feed(bytes, [this](std::string_view line) { Put(line); });
  }

  void Commit() {
    Open();
    text_.Finish([this](std::string_view line) { Put(line); });
    if (!buffer_.empty()) local_->Write(buffer_);
    local_->Commit();
  }

  std::uint64_t RecordCount() const { return text_.RecordCount(); }
  std::uint64_t SubstitutedLines() const { return substituted_.Count(); }

 private:
  // The folder and the temporary file are made once the host sends the
  // first bytes or confirms an empty member: a refused download writes
  // nothing.
  void Open() {
    if (local_) return;
    CreateFolder(folder_);
    local_.emplace(path_);
    buffer_ = text_.Header();
  }

  void Put(std::string_view line) {
    buffer_.append(line);
    if (buffer_.size() < kCsvFilePiece) return;
    local_->Write(buffer_);
    buffer_.clear();
  }

  CsvDownloadText text_;
  std::string folder_;
  std::string path_;
  std::optional<ReplacingFile> local_;
  std::string buffer_;
  SubstitutedLineCount substituted_;
};

DataTransferResult GetCsvData(TAS400Connection& connection, const std::string& work_folder,
                              const std::string& lib, const std::string& file,
                              const ProgressSink& progress) {
  DataTransferResult result{MemberPath(lib, file, file),
                            DataFilePath(work_folder, lib, file, DataFormat::kCsv)};
  const FieldLayout layout = ReadLayoutForCsv(connection, lib, file, progress);
  CreateDelimitedFile(connection, layout);
  Report(progress, {ProgressStep::kExporting, result.member_path});
  RequireDone(connection.RemoteCommand(ExportCommand(lib, file)),
              "The host did not copy " + result.member_path + " to CSV");
  CsvFileDownload local(layout, result.member_path, work_folder + lib, result.local_path);
  TransferProgress received(progress, {ProgressStep::kReceiving, result.member_path});
  connection.GetMember("QTEMP", kDelimitedFile, kDelimitedFile, [&](std::string_view bytes) {
    local.Write(bytes);
    received.Moved(bytes.size());
  });
  local.Commit();
  result.line_count = static_cast<int>(local.RecordCount());
  Report(progress, {ProgressStep::kWritten, result.local_path});
  WarnOfSubstitutes(progress, result.member_path, local.SubstitutedLines());
  return result;
}

// The records of a work file of QTEMP, as many as its text has lines; nothing
// when the host does not give it.
std::optional<std::uint64_t> RecordCount(TAS400Connection& connection, std::string_view name) {
  std::uint64_t lines = 0;
  try {
    connection.GetMember("QTEMP", name, name, [&](std::string_view bytes) {
      lines += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    });
  } catch (const ReplyError&) {
    return std::nullopt;
  }
  return lines;
}

DataTransferResult SetCsvData(Run& run, const ConnectionProfile& login,
                              const std::string& work_folder, const std::string& lib,
                              const std::string& file, const ProgressSink& progress) {
  TAS400Connection& connection = run.Connection();
  DataTransferResult result{MemberPath(lib, file, file),
                            DataFilePath(work_folder, lib, file, DataFormat::kCsv)};
  const std::string csv_name = DataFilePath("", lib, file, DataFormat::kCsv);
  // Opened before logging on, as the text file is, and held open until the
  // end: others may read the file meanwhile, not change it between its
  // checks and its upload.
  const FileReader held(result.local_path);
  ConnectSession(connection, login, kConnectLimit, progress);
  const FieldLayout layout = ReadLayoutForCsv(connection, lib, file, progress);
  const bool utf8 = connection.Profile.ccsid == kUtf8Ccsid;
  FirstLineNotUtf8 characters;
  CheckCsvFile(result.local_path, layout, FileName(lib, file), csv_name, utf8,
               utf8 ? &characters : nullptr);
  WarnUnlessUtf8(progress, connection, result.local_path, [&] { return characters.Finish(); });

  CreateDelimitedFile(connection, layout);
  const int width = std::clamp(LongestCsvLine(layout), 1, kMaxRecordLength);
  RequireDone(connection.RemoteCommand(CreateWorkFileCommand(kErrorFile, width)),
              "The host did not create the work file QTEMP/" + std::string(kErrorFile));
  RequireDone(connection.RemoteCommand(DuplicateCommand(lib, file)),
              "The host did not copy " + FileName(lib, file) + " into QTEMP");

  CsvUploadText upload(result.local_path, layout);
  {
    // The records are made from the file while those before them are sent.
    ReadAhead made([&](std::span<char> buffer) { return upload.Read(buffer); });
    TransferProgress sent(progress, {ProgressStep::kSending, result.member_path});
    connection.PutMember(
        "QTEMP", kDelimitedFile, kDelimitedFile,
        [&](std::span<char> buffer) {
          const std::size_t count = made.Read(buffer);
          sent.Moved(count);
          return count;
        },
        false);
  }

  Report(progress, {ProgressStep::kImporting, result.member_path});
  const Reply imported = connection.RemoteCommand(ImportCommand(file));
  const std::optional<std::uint64_t> refused = RecordCount(connection, kErrorFile);
  const std::string unchanged = " The member " + result.member_path + " is as it was.";
  if (refused.value_or(0) > 0) {
    throw ReplyError("The host refused " + std::to_string(*refused) + " of the " +
                     std::to_string(upload.RecordCount()) + " records of " + csv_name + ": " +
                     OneLine(imported) + unchanged);
  }
  if (!Done(imported)) {
    throw ReplyError("The host did not take the records of " + csv_name + ": " + OneLine(imported) +
                     unchanged);
  }
  // The last moment the member can be left as it was.
  if (run.CancelRequested()) throw CancelledError();
  run.UploadBegun();
  // CPYF skips an empty copy rather than empty the member with it.
  const std::string replace =
      upload.RecordCount() == 0 ? ClearCommand(lib, file) : CopyBackCommand(lib, file);
  RequireDone(connection.RemoteCommand(replace),
              "The host did not replace the records of " + result.member_path);
  result.line_count = static_cast<int>(upload.RecordCount());
  return result;
}

}  // namespace

std::string DataFilePath(const std::string& work_folder, const std::string& lib,
                         const std::string& file, DataFormat format) {
  return work_folder + lib + kPathSeparator + file +
         (format == DataFormat::kCsv ? ".CSV" : ".DATA");
}

FieldLayout ReadFieldLayout(TAS400Connection& connection, const std::string& lib,
                            const std::string& file) {
  const std::string name = FileName(lib, file);
  const Reply described = connection.RemoteCommand(LayoutCommand(lib, file));
  if (!Done(described)) throw LayoutRefusedError(name, OneLine(described));
  // The outfile is there now: a refused transfer of it (or of the TYPE
  // before it) is no refusal of the layout, and fails as any transfer does.
  std::string text;
  connection.GetMember("QTEMP", kLayoutFile, kLayoutFile, [&](std::string_view bytes) {
    if (text.size() + bytes.size() > kMaxLayoutText) {
      throw FieldLayoutError("The fields of " + name + " came as more than " +
                             std::to_string(kMaxLayoutText >> 20) +
                             " MiB of text, more than any file has.");
    }
    text.append(bytes);
  });
  try {
    return ParseFieldLayout(text, connection.Profile.ccsid == kUtf8Ccsid);
  } catch (const FieldLayoutError& damaged) {
    throw FieldLayoutError("The fields of " + name + " came damaged: " + damaged.what() + ".");
  }
}

FieldLayout ReadFields(Run& run, const ConnectionProfile& login, const std::string& lib,
                       const std::string& file, const ProgressSink& progress) {
  TAS400Connection& connection = run.Connection();
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  ConnectSession(connection, login, kConnectLimit, progress);
  Report(progress, {ProgressStep::kReadingLayout, FileName(lib, file)});
  return ReadFieldLayout(connection, lib, file);
}

DataTransferResult GetData(Run& run, const ConnectionProfile& login, const std::string& work_folder,
                           const std::string& lib, const std::string& file,
                           const ProgressSink& progress, DataFormat format) {
  TAS400Connection& connection = run.Connection();
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  ConnectSession(connection, login, kConnectLimit, progress);
  if (format == DataFormat::kCsv) return GetCsvData(connection, work_folder, lib, file, progress);
  CheckLayoutForText(connection, lib, file, progress);
  DataTransferResult result{MemberPath(lib, file, file), DataFilePath(work_folder, lib, file)};
  TransferProgress received(progress, {ProgressStep::kReceiving, result.member_path});
  const DownloadedMember downloaded =
      DownloadMember(connection, lib, file, file, {work_folder + lib}, result.local_path, received);
  result.line_count = static_cast<int>(downloaded.lines);
  Report(progress, {ProgressStep::kWritten, result.local_path});
  WarnOfSubstitutes(progress, result.member_path, downloaded.substituted_lines);
  return result;
}

DataTransferResult SetData(Run& run, const ConnectionProfile& login, const std::string& work_folder,
                           const std::string& lib, const std::string& file,
                           const ProgressSink& progress, DataFormat format) {
  TAS400Connection& connection = run.Connection();
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  if (format == DataFormat::kCsv) return SetCsvData(run, login, work_folder, lib, file, progress);
  DataTransferResult result{MemberPath(lib, file, file), DataFilePath(work_folder, lib, file)};
  // Opened before logging on: a missing or unreadable file fails without a
  // sign-on to the host.
  TextFileReader local(result.local_path);
  ConnectSession(connection, login, kConnectLimit, progress);
  CheckLayoutForText(connection, lib, file, progress);
  WarnUnlessUtf8(progress, connection, result.local_path,
                 [&] { return FirstLineNotUtf8InFile(result.local_path); });
  TransferProgress sent(progress, {ProgressStep::kSending, result.member_path});
  run.UploadBegun();
  connection.PutMember(
      lib, file, file,
      [&](std::span<char> buffer) {
        const std::size_t count = local.Read(buffer);
        sent.Moved(count);
        return count;
      },
      false);
  result.line_count = static_cast<int>(local.LineCount());
  return result;
}

}  // namespace velmora
