// Streaming a member into its local file.
#include "operations/member_file.h"

#include <optional>

#include "text/character_check.h"
#include "text/line_stream.h"
#include "text/local_file.h"

namespace velmora {

DownloadedMember DownloadMember(TAS400Connection& connection, std::string_view lib,
                                std::string_view file, std::string_view member,
                                const std::vector<std::string>& folders, const std::string& path,
                                TransferProgress& progress, const ReplaceCheck& replace,
                                const SourceWritten& written) {
  std::optional<TextFileWriter> local;
  SubstitutedLineCount substituted;
  auto open = [&] {
    if (local) return;
    for (const std::string& folder : folders) CreateFolder(folder);
    local.emplace(path);
  };
  connection.GetMember(lib, file, member, [&](std::string_view bytes) {
    open();
    local->Write(bytes);
    substituted.Feed(bytes);
    progress.Moved(bytes.size());
  });
  open();
  const FileDigest digest = local->Finish();
  const bool replaced = !replace || replace(digest);
  if (replaced) {
    local->Commit();
    if (written) written(digest);
  }
  return {local->LineCount(), substituted.Count(), digest, replaced};
}

}  // namespace velmora
