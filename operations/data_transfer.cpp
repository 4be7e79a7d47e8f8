// GetData and SetData.
#include "operations/data_transfer.h"

#include "operations/character_warnings.h"
#include "operations/member_file.h"
#include "operations/object_name.h"
#include "text/character_check.h"
#include "text/line_stream.h"
#include "text/text_rules.h"

namespace velmora {

std::string DataFilePath(const std::string& work_folder, const std::string& lib,
                         const std::string& file) {
  return work_folder + lib + kPathSeparator + file + ".DATA";
}

DataTransferResult GetData(Run& run, const ConnectionProfile& login, const std::string& work_folder,
                           const std::string& lib, const std::string& file,
                           const ProgressSink& progress) {
  TAS400Connection& connection = run.Connection();
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  ConnectSession(connection, login, kConnectLimit, progress);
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
