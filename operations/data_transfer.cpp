// GetData and SetData.
#include "operations/data_transfer.h"

#include "text/lines.h"
#include "text/local_file.h"
#include "text/text_rules.h"

namespace velmora {

std::string DataFilePath(const std::string& work_folder, const std::string& lib,
                         const std::string& file) {
  return work_folder + lib + kPathSeparator + file + ".DATA";
}

DataTransferResult GetData(TAS400Connection& connection, const HostLogin& login,
                           const std::string& work_folder, const std::string& lib,
                           const std::string& file, const ProgressSink& progress) {
  ConnectSession(connection, login, kConnectLimit, progress);
  DataTransferResult result{MemberPath(lib, file, file), DataFilePath(work_folder, lib, file)};
  Lines lines;
  Report(progress, {ProgressStep::kReceiving, result.member_path});
  connection.GetMember(lib, file, file, lines);
  CreateFolder(work_folder + lib);
  lines.SaveToFile(result.local_path);
  Report(progress, {ProgressStep::kWritten, result.local_path});
  result.line_count = lines.Count();
  return result;
}

DataTransferResult SetData(TAS400Connection& connection, const HostLogin& login,
                           const std::string& work_folder, const std::string& lib,
                           const std::string& file, const ProgressSink& progress) {
  ConnectSession(connection, login, kConnectLimit, progress);
  DataTransferResult result{MemberPath(lib, file, file), DataFilePath(work_folder, lib, file)};
  Lines lines;
  lines.LoadFromFile(result.local_path);
  Report(progress, {ProgressStep::kSending, result.member_path});
  connection.PutMember(lib, file, file, lines, false);
  result.line_count = lines.Count();
  return result;
}

}  // namespace velmora
