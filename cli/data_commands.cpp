// getdata and setdata: the data of a physical file to and from LIB/FILE.DATA.
#include <memory>

#include "cli/command.h"
#include "cli/progress_line.h"
#include "operations/data_transfer.h"
#include "text/text_rules.h"

namespace velmora {

void AddDataCommands(CLI::App& app, Commands& commands) {
  struct Target {
    std::string lib;
    std::string file;
    std::string LocalName() const { return lib + kPathSeparator + file + ".DATA"; }
  };
  auto target = std::make_shared<Target>();
  auto add = [&](const char* name, const char* help) {
    CLI::App* sub = app.add_subcommand(name, help);
    sub->add_option("LIB", target->lib, "Library")->required();
    sub->add_option("FILE", target->file, "Physical file")->required();
    return sub;
  };
  commands.emplace_back(
      add("getdata", "Fetch LIB/FILE.FILE into LIB/FILE.DATA"), [target](Session& session) {
        DataTransferResult result = GetData(session.run, session.login, session.work_folder,
                                            target->lib, target->file, PrintProgress);
        PrintLine("GetData " + result.member_path + " -> " + target->LocalName() + " (" +
                  std::to_string(result.line_count) + " lines)");
      });
  commands.emplace_back(
      add("setdata", "Send LIB/FILE.DATA to LIB/FILE.FILE"), [target](Session& session) {
        DataTransferResult result = SetData(session.run, session.login, session.work_folder,
                                            target->lib, target->file, PrintProgress);
        PrintLine("SetData " + target->LocalName() + " -> " + result.member_path + " (" +
                  std::to_string(result.line_count) + " lines)");
      });
}

}  // namespace velmora
