// Get Files.
#include "operations/get_files.h"

#include <string_view>

#include "host/spooled_report.h"
#include "operations/member_report.h"
#include "text/lines.h"
#include "text/local_file.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// Why name cannot stand in a local file name inside the member folder; empty
// when it can. The names an IBM i host allows never hold any of these.
std::string_view UnsafeReason(std::string_view name) {
  if (name == "." || name == "..") return "cannot be \".\" or \"..\"";
  for (char c : name) {
    if (c == '/' || c == '\\') return "cannot hold a path separator";
    if (c == ':') return "cannot hold a drive colon";
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7F')
      return "cannot hold a control character";
  }
  return {};
}

void RefuseUnsafeMember(const std::string& member) {
  std::string_view reason = UnsafeReason(member);
  if (reason.empty()) return;
  throw UnsafeNameError("Member name \"" + member + "\" refused: a local file name " +
                        std::string(reason) + ".");
}

void RefuseUnsafeType(const std::string& member, const std::string& type) {
  std::string_view reason = UnsafeReason(type);
  if (reason.empty()) return;
  throw UnsafeNameError("Source type \"" + type + "\" of member " + member +
                        " refused: a file extension " + std::string(reason) + ".");
}

// The value of member's first entry in table, empty when there is none.
std::string FirstValue(const Lines& table, const std::string& member) {
  int index = table.IndexOfName(member);
  return index == -1 ? std::string() : table.ValueFromIndex(index);
}

}  // namespace

GetFilesResult GetFiles(TAS400Connection& connection, const HostLogin& login,
                        const std::string& work_folder, const std::string& lib,
                        const std::string& file, const std::vector<std::string>& member_lines,
                        const ProgressSink& progress) {
  ConnectSession(connection, login, kConnectLimit, progress);
  Lines member_names;
  Lines member_texts;
  Lines member_types;
  Lines buffer;
  Report(progress, {ProgressStep::kDescribing, lib + "/" + file});
  connection.RemoteCommand("DSPFD FILE(" + lib + "/" + file + ") TYPE(*MBR) OUTPUT(*PRINT)");
  {
    Lines report;
    // The user as the AS400 tab held it when the operation began: the window
    // takes no input while an operation runs, so it is still the field's text.
    FetchSpooledReport(connection, login.user, "QPDSPFD", "QPRTJOB", report);
    ParseMemberReport(report, member_names, member_texts, member_types);
  }

  const std::string lib_folder = work_folder + lib;
  const std::string file_folder = lib_folder + kPathSeparator + file;
  GetFilesResult result;
  result.folder = file_folder + kPathSeparator;
  const std::size_t count = member_lines.size();
  for (std::size_t i = 0; i < count; ++i) {
    buffer.Clear();
    const std::string member(Trim(member_lines[i]));
    RefuseUnsafeMember(member);
    const bool listed = member_names.IndexOf(member) != -1;
    const std::string type = listed ? FirstValue(member_types, member) : std::string();
    RefuseUnsafeType(member, type);

    Report(progress, {ProgressStep::kReceiving, member, i + 1, count});
    connection.GetMember(lib, file, member, buffer);
    CreateFolder(lib_folder);
    CreateFolder(file_folder);
    const std::string name = type.empty() ? member : member + "." + type;
    buffer.SaveToFile(result.folder + name);
    result.files.push_back(result.folder + name);
    Report(progress, {ProgressStep::kWritten, result.files.back()});
    if (listed) {
      int text = member_texts.IndexOfName(member);
      if (text != -1) {
        buffer.Clear();
        buffer.Add(member_texts.ValueFromIndex(text));
        buffer.SaveToFile(result.folder + member + ".TEXT");
        result.files.push_back(result.folder + member + ".TEXT");
        Report(progress, {ProgressStep::kWritten, result.files.back()});
      }
    }
    ++result.member_count;
  }
  return result;
}

}  // namespace velmora
