// status: which side changed, for each member of a source physical file and
// each local file of its member folder, one a line on standard output.
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/progress_line.h"
#include "cli/standard_output.h"
#include "operations/member_list.h"
#include "text/text_rules.h"

namespace velmora {

void AddStatusCommand(CLI::App& app, Commands& commands) {
  struct Request {
    std::string lib;
    std::string file;
  };
  auto request = std::make_shared<Request>();
  CLI::App* sub = app.add_subcommand(
      "status",
      "Show which side changed each member of LIB/FILE, one a line: state, member, local file, "
      "host change");
  sub->add_option("LIB", request->lib, "Library")->required();
  sub->add_option("FILE", request->file, "Source physical file")->required();
  commands.emplace_back(sub, [request](Session& session) {
    const std::vector<MemberStatus> states =
        MemberStatuses(session.run, session.login, session.work_folder, request->lib, request->file,
                       PrintProgress);
    // Member names come from the host and file names from the folder: a
    // control character in one is shown as an escape, so that it cannot
    // break the columns.
    std::string out;
    for (const MemberStatus& status : states) {
      out += StateWord(status.state);
      for (const std::string* field : {&status.member, &status.local_file, &status.host_moment}) {
        out += '\t';
        out += AsTabSeparatedField(*field);
      }
      out += '\n';
    }
    WriteToStandardOutput(out);
  });
}

}  // namespace velmora
