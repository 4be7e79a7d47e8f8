// putfiles: local source files into the source physical file LIB/FILE, a
// member per file, with source type and description as Put Files sets them.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/list_summary.h"
#include "cli/progress_line.h"
#include "operations/put_files.h"

namespace velmora {

void AddPutFilesCommand(CLI::App& app, Commands& commands) {
  struct Request {
    std::string lib;
    std::string file;
    std::vector<std::string> paths;
    bool overwrite = false;
    bool changed_only = false;
  };
  auto request = std::make_shared<Request>();
  CLI::App* sub = app.add_subcommand(
      "putfiles",
      "Send local source files as members of LIB/FILE with their types and descriptions");
  sub->add_option("LIB", request->lib, "Library, created when missing")->required();
  sub->add_option("FILE", request->file, "Source physical file, created when missing")->required();
  sub->add_option("PATH", request->paths, "Files to send, in order; none still creates LIB");
  sub->add_flag("--overwrite", request->overwrite,
                "Replace members changed on the host since they were fetched (Sovrascrivi=1)");
  sub->add_flag("--changed-only", request->changed_only,
                "Send only files changed locally and new ones (SoloModificatiDest=1)");
  commands.emplace_back(sub, [request](Session& session) {
    // The paths with the platform's own separators, which the file name and
    // folder rules go by (on Windows "C:/src/A.RPGLE" becomes "C:\src\A.RPGLE").
    std::vector<std::string> paths;
    for (const std::string& path : request->paths) {
      paths.push_back(std::filesystem::path(path).make_preferred().string());
    }
    const SyncChoices choices = SyncChoicesOf(session);
    const SyncOptions options{.overwrite = request->overwrite || choices.overwrite,
                              .changed_only = request->changed_only || choices.changed_only_dest};
    const PutFilesResult result = RunListTellingHowFar("files sent", [&] {
      return PutFiles(session.run, session.login, paths, request->lib, request->file, options,
                      PrintProgress);
    });
    PrintLine(
        "PutFiles -> " + request->lib + "/" + request->file + " (" +
        std::to_string(result.members.size()) + " members" +
        SummaryCountsEnd(result.skipped_count, options.changed_only, result.up_to_date_count));
  });
}

}  // namespace velmora
