// fields: the fields of a physical file as the host describes them, one a
// line on standard output, no data moved.
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/progress_line.h"
#include "cli/standard_output.h"
#include "operations/data_transfer.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// Decimal positions belong to the numbers that have digits; the host shows
// none for the other types, and neither does the list.
std::string DecimalsColumn(const Field& field) {
  switch (field.type) {
    case 'P':
    case 'S':
    case 'B':
      return std::to_string(field.decimals);
    default:
      return "";
  }
}

}  // namespace

void AddFieldsCommand(CLI::App& app, Commands& commands) {
  struct Request {
    std::string lib;
    std::string file;
  };
  auto request = std::make_shared<Request>();
  CLI::App* sub = app.add_subcommand(
      "fields",
      "List the fields of LIB/FILE, one a line: name, type, length, decimals, description");
  sub->add_option("LIB", request->lib, "Library")->required();
  sub->add_option("FILE", request->file, "Physical file")->required();
  commands.emplace_back(sub, [request](Session& session) {
    const FieldLayout layout =
        ReadFields(session.run, session.login, request->lib, request->file, PrintProgress);
    // The names and descriptions come from the host: a tab or another
    // control character in one is shown as an escape so that the columns
    // hold.
    std::string out;
    for (const Field& field : layout) {
      out += AsTabSeparatedField(field.name) + '\t' + TypeKeyword(field.type) + '\t' +
             std::to_string(DisplayLength(field)) + '\t' + DecimalsColumn(field) + '\t' +
             AsTabSeparatedField(field.text) + '\n';
    }
    WriteToStandardOutput(out);
  });
}

}  // namespace velmora
