// members: the members of a source physical file as its member report lists
// them, one a line on standard output, nothing fetched.
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/progress_line.h"
#include "cli/standard_output.h"
#include "operations/member_list.h"
#include "text/text_rules.h"

namespace velmora {

void AddMembersCommand(CLI::App& app, Commands& commands) {
  struct Request {
    std::string lib;
    std::string file;
  };
  auto request = std::make_shared<Request>();
  CLI::App* sub = app.add_subcommand(
      "members",
      "List the members of LIB/FILE, one a line: name, type, records, date, description");
  sub->add_option("LIB", request->lib, "Library")->required();
  sub->add_option("FILE", request->file, "Source physical file")->required();
  commands.emplace_back(sub, [request](Session& session) {
    const std::vector<ListedMember> members =
        ListMembers(session.run, session.login, request->lib, request->file, PrintProgress);
    // The fields come from the host: a control character in one, a tab above
    // all, is shown as an escape so that it cannot break the columns, and a
    // backslash is escaped too, so that an escape has one reading.
    std::string out;
    for (const ListedMember& member : members) {
      for (const std::string* field :
           {&member.name, &member.type, &member.records, &member.changed, &member.text}) {
        if (field != &member.name) out += '\t';
        out += AsTabSeparatedField(*field);
      }
      out += '\n';
    }
    WriteToStandardOutput(out);
  });
}

}  // namespace velmora
