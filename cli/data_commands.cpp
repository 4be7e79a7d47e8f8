// getdata and setdata: the data of a physical file to and from LIB/FILE.DATA,
// or as CSV LIB/FILE.CSV.
#include <memory>
#include <optional>

#include "cli/command.h"
#include "cli/progress_line.h"
#include "operations/data_transfer.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

struct Target {
  std::string lib;
  std::string file;
  // Unset: the Formato key of Velmora.ini.
  std::optional<std::string> format;

  // A Formato value the key does not allow stops the command before it
  // connects, naming the file, the key and the value.
  DataFormat FormatIn(const IniFile& settings) const {
    if (format) return *format == "csv" ? DataFormat::kCsv : DataFormat::kText;
    return ParseCsvFormat(settings.ReadString(kSettingsSection, kFormatKey, ""), settings.Path())
               ? DataFormat::kCsv
               : DataFormat::kText;
  }
};

std::string Counted(int count, DataFormat format) {
  const char* what = format == DataFormat::kCsv ? (count == 1 ? " record" : " records")
                                                : (count == 1 ? " line" : " lines");
  return std::to_string(count) + what;
}

}  // namespace

void AddDataCommands(CLI::App& app, Commands& commands) {
  auto target = std::make_shared<Target>();
  auto add = [&](const char* name, const char* help) {
    CLI::App* sub = app.add_subcommand(name, help);
    sub->add_option("LIB", target->lib, "Library")->required();
    sub->add_option("FILE", target->file, "Physical file")->required();
    sub->add_option_function<std::string>(
           "--format", [target](const std::string& format) { target->format = format; },
           "text: the records as lines of LIB/FILE.DATA; csv: their values as LIB/FILE.CSV, "
           "which moves numeric fields safely; default: Formato in Velmora.ini, else text")
        ->check(CLI::IsMember({"text", "csv"}));
    return sub;
  };
  commands.emplace_back(add("getdata", "Fetch LIB/FILE.FILE into LIB/FILE.DATA (or LIB/FILE.CSV)"),
                        [target](Session& session) {
                          const DataFormat format = target->FormatIn(session.settings);
                          DataTransferResult result =
                              GetData(session.run, session.login, session.work_folder, target->lib,
                                      target->file, PrintProgress, format);
                          PrintLine("GetData " + result.member_path + " -> " +
                                    DataFilePath("", target->lib, target->file, format) + " (" +
                                    Counted(result.line_count, format) + ")");
                        });
  commands.emplace_back(
      add("setdata", "Send LIB/FILE.DATA (or LIB/FILE.CSV) to LIB/FILE.FILE"),
      [target](Session& session) {
        const DataFormat format = target->FormatIn(session.settings);
        DataTransferResult result = SetData(session.run, session.login, session.work_folder,
                                            target->lib, target->file, PrintProgress, format);
        PrintLine("SetData " + DataFilePath("", target->lib, target->file, format) + " -> " +
                  result.member_path + " (" + Counted(result.line_count, format) + ")");
      });
}

}  // namespace velmora
