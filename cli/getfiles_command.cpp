// getfiles: members of a source physical file into LIB/FILE/ under the work
// folder, named after member and source type, with their .TEXT descriptions.
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/list_summary.h"
#include "cli/progress_line.h"
#include "operations/get_files.h"
#include "text/lines.h"

namespace velmora {
namespace {

// The member list from standard input, one name a line, split as Lines
// splits text: a line end at the very end adds no empty line.
std::vector<std::string> MembersFromInput() {
  std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  Lines lines;
  lines.SetText(text);
  std::vector<std::string> members;
  members.reserve(lines.Count());
  for (int i = 0; i < lines.Count(); ++i) members.emplace_back(lines.Get(i));
  return members;
}

}  // namespace

void AddGetFilesCommand(CLI::App& app, Commands& commands) {
  struct Request {
    std::string lib;
    std::string file;
    std::vector<std::string> members;
    bool overwrite = false;
    bool changed_only = false;
  };
  auto request = std::make_shared<Request>();
  CLI::App* sub = app.add_subcommand(
      "getfiles", "Fetch members of LIB/FILE into LIB/FILE/ with their types and descriptions");
  sub->add_option("LIB", request->lib, "Library")->required();
  sub->add_option("FILE", request->file, "Source physical file")->required();
  sub->add_option("MEMBER", request->members,
                  "Members to fetch; without any, one name a line on standard input");
  sub->add_flag("--overwrite", request->overwrite,
                "Replace local files changed since they were fetched (Sovrascrivi=1)");
  sub->add_flag("--changed-only", request->changed_only,
                "Fetch only members changed on the host, new ones and files without a record "
                "(SoloModificati=1)");
  commands.emplace_back(sub, [request](Session& session) {
    std::vector<std::string> members =
        request->members.empty() ? MembersFromInput() : request->members;
    const SyncChoices choices = SyncChoicesOf(session);
    const SyncOptions options{.overwrite = request->overwrite || choices.overwrite,
                              .changed_only = request->changed_only || choices.changed_only};
    const GetFilesResult result = RunListTellingHowFar("members written", [&] {
      return GetFiles(session.run, session.login, session.work_folder, request->lib, request->file,
                      members, options, PrintProgress);
    });
    PrintLine(
        "GetFiles " + request->lib + "/" + request->file + " -> " + result.folder + " (" +
        std::to_string(result.member_count) + " members, " + std::to_string(result.files.size()) +
        " files" +
        SummaryCountsEnd(result.skipped_count, options.changed_only, result.up_to_date_count));
  });
}

}  // namespace velmora
