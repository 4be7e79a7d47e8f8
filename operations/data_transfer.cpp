// GetData and SetData, and the layout both read first.
#include "operations/data_transfer.h"

#include "host/control_connection.h"
#include "operations/character_warnings.h"
#include "operations/csv_data.h"
#include "operations/member_file.h"
#include "operations/object_name.h"
#include "text/character_check.h"
#include "text/line_stream.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// An outfile of DSPFFD holds about a kilobyte a field; a record format has at
// most 8000 fields.
constexpr std::size_t kMaxLayoutText = std::size_t{16} << 20;

std::string FileName(const std::string& lib, const std::string& file) {
  return lib + "/" + file;
}

bool Done(const Reply& reply) {
  return reply.code >= 200 && reply.code < 300;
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

}  // namespace

std::string DataFilePath(const std::string& work_folder, const std::string& lib,
                         const std::string& file) {
  return work_folder + lib + kPathSeparator + file + ".DATA";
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

DataTransferResult GetData(Run& run, const ConnectionProfile& login, const std::string& work_folder,
                           const std::string& lib, const std::string& file,
                           const ProgressSink& progress) {
  TAS400Connection& connection = run.Connection();
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  ConnectSession(connection, login, kConnectLimit, progress);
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
                           const ProgressSink& progress) {
  TAS400Connection& connection = run.Connection();
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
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
