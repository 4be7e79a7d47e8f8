// Get Files.
#include "operations/get_files.h"

#include <optional>
#include <string_view>

#include "host/spooled_report.h"
#include "operations/connection_pool.h"
#include "operations/member_file.h"
#include "operations/member_report.h"
#include "operations/object_name.h"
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

std::vector<std::string> MembersToFetch(const std::vector<std::string>& member_lines,
                                        const Lines& member_names, std::string_view report_of) {
  std::vector<std::string> members;
  for (const std::string& line : member_lines) {
    const std::string_view member = Trim(line);
    // A blank line once went to the host as LIB/FILE. and ended the list
    // with its refusal; it names no member.
    if (member.empty()) continue;
    if (!SameTextIgnoringCase(member, kAllMembers)) {
      members.emplace_back(member);
      continue;
    }
    const std::size_t before = members.size();
    for (int i = 0; i < member_names.Count(); ++i) {
      if (!member_names.Get(i).empty()) members.emplace_back(member_names.Get(i));
    }
    if (members.size() == before) {
      throw Error("No members to fetch for *ALL: the member report of " + std::string(report_of) +
                  " lists none.");
    }
  }
  return members;
}

std::string MemberFileName(const std::string& member, const std::string& type) {
  RefuseUnsafeMember(member);
  RefuseUnsafeType(member, type);
  return type.empty() ? member : member + "." + type;
}

namespace {

// What Get Files needs to know of a member before fetching it.
struct MemberPlan {
  std::string member;
  bool listed = false;              // the report has an entry for it
  std::string name;                 // its local file name in the member folder
  std::optional<std::string> text;  // its description, when the report gives one
};

struct MemberTables {
  Lines names;
  Lines texts;
  Lines types;
};

MemberPlan PlanMember(const std::string& member, const MemberTables& tables) {
  MemberPlan plan;
  plan.member = member;
  plan.listed = tables.names.IndexOf(member) != -1;
  const std::string type = plan.listed ? FirstValue(tables.types, member) : std::string();
  plan.name = MemberFileName(member, type);
  if (plan.listed) {
    const int text = tables.texts.IndexOfName(member);
    if (text != -1) plan.text = tables.texts.ValueFromIndex(text);
  }
  return plan;
}

struct MemberFolders {
  std::string lib;   // work folder + LIB
  std::string file;  // lib + separator + FILE
  std::string path;  // file + separator
};

// One member of the list, the index-th of count: fetched into its file, then
// its .TEXT written; files hears of each local file written.
void FetchMember(TAS400Connection& connection, const std::string& lib, const std::string& file,
                 const MemberFolders& folders, const MemberPlan& plan, bool report_failed,
                 std::size_t index, std::size_t count, const ProgressSink& progress,
                 std::vector<std::string>& files) {
  TransferProgress received(progress, {ProgressStep::kReceiving, plan.member, index, count});
  DownloadMember(connection, lib, file, plan.member, {folders.lib, folders.file},
                 folders.path + plan.name, received);
  files.push_back(folders.path + plan.name);
  Report(progress, {ProgressStep::kWritten, files.back()});
  if (plan.text) {
    Lines description;
    description.Add(*plan.text);
    description.SaveToFile(folders.path + plan.member + ".TEXT");
    files.push_back(folders.path + plan.member + ".TEXT");
    Report(progress, {ProgressStep::kWritten, files.back()});
  } else if (!plan.listed && !report_failed) {
    Report(progress, {ProgressStep::kNotInReport, plan.member, index, count});
  }
}

// The members spread over login.connections connections, every local file
// name decided in list order before the first is fetched.
void FetchOverConnections(TAS400Connection& connection, const HostLogin& login,
                          const std::string& lib, const std::string& file,
                          const MemberFolders& folders, const std::vector<std::string>& members,
                          const MemberTables& tables, bool report_failed,
                          const ProgressSink& progress, GetFilesResult& result) {
  std::vector<MemberPlan> plans;
  plans.reserve(members.size());
  for (const std::string& member : members) plans.push_back(PlanMember(member, tables));
  std::vector<std::vector<std::string>> files(plans.size());
  SpreadRun run;
  run.items = plans.size();
  run.connect_limit = kConnectLimit;
  run.work = [&](TAS400Connection& on, std::size_t item, const ProgressSink& events) {
    FetchMember(on, lib, file, folders, plans[item], report_failed, item + 1, plans.size(), events,
                files[item]);
  };
  run.label = [&](std::size_t item) {
    return "Member " + MemberPath(lib, file, plans[item].member);
  };
  for (std::size_t item : SpreadOverConnections(connection, login, run, progress)) {
    result.files.insert(result.files.end(), files[item].begin(), files[item].end());
    ++result.member_count;
  }
}

}  // namespace

GetFilesResult GetFiles(TAS400Connection& connection, const HostLogin& login,
                        const std::string& work_folder, const std::string& lib,
                        const std::string& file, const std::vector<std::string>& member_lines,
                        const ProgressSink& progress) {
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  // The spooled report's job is named after the user, trimmed.
  RequireObjectName("User", Trim(login.user));
  RequireConnectionCount(login);
  ConnectSession(connection, login, kConnectLimit, progress);
  MemberTables tables;
  Report(progress, {ProgressStep::kDescribing, lib + "/" + file});
  connection.RemoteCommand("DSPFD FILE(" + lib + "/" + file + ") TYPE(*MBR) OUTPUT(*PRINT)");
  std::optional<std::string> report_failure;
  {
    Lines report;
    // The user as the AS400 tab held it when the operation began: the window
    // takes no input while an operation runs, so it is still the field's text.
    report_failure = FetchSpooledReport(connection, login.user, "QPDSPFD", "QPRTJOB", report);
    ParseMemberReport(report, tables.names, tables.texts, tables.types);
  }
  if (report_failure) Report(progress, {ProgressStep::kReportUnavailable, *report_failure});
  const std::vector<std::string> members =
      MembersToFetch(member_lines, tables.names, lib + "/" + file);

  const std::string lib_folder = work_folder + lib;
  const std::string file_folder = lib_folder + kPathSeparator + file;
  const MemberFolders folders{lib_folder, file_folder, file_folder + kPathSeparator};
  GetFilesResult result;
  result.folder = folders.path;
  if (login.connections > 1) {
    FetchOverConnections(connection, login, lib, file, folders, members, tables,
                         report_failure.has_value(), progress, result);
    return result;
  }
  const std::size_t count = members.size();
  for (std::size_t i = 0; i < count; ++i) {
    FetchMember(connection, lib, file, folders, PlanMember(members[i], tables),
                report_failure.has_value(), i + 1, count, progress, result.files);
    ++result.member_count;
  }
  return result;
}

}  // namespace velmora
