// Get Files.
#include "operations/get_files.h"

#include <map>
#include <optional>
#include <string_view>

#include "host/spooled_report.h"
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

MemberFilesPlan PlanMemberFiles(const std::vector<std::string>& members, const Lines& member_names,
                                const Lines& member_types, const Lines& member_texts,
                                FileNameRule rule) {
  MemberFilesPlan plan;
  // Each file name the run writes, by its key under rule, and its member.
  std::map<std::string, std::string> claimed;
  for (const std::string& member : members) {
    MemberFiles& files = plan.members.emplace_back();
    files.member = member;
    files.listed = member_names.IndexOf(member) != -1;
    const std::string type = files.listed ? FirstValue(member_types, member) : std::string();
    std::string source;
    try {
      source = MemberFileName(member, type);
    } catch (const UnsafeNameError& error) {
      files.refusal = error.what();
      continue;
    }
    auto warn = [&](ProgressStep step, const std::string& file, const std::string& other = {}) {
      plan.warnings.push_back({.step = step, .subject = member, .file = file, .other = other});
    };
    if (rule == FileNameRule::kWindows && IsWindowsDeviceName(source)) {
      warn(ProgressStep::kDeviceName, source);
      continue;
    }
    const auto [owner, source_free] = claimed.try_emplace(FileNameKey(source, rule), member);
    if (!source_free) {
      warn(ProgressStep::kFileTaken, source, owner->second);
      continue;
    }
    files.source = source;
    if (type.empty() && member.find('.') != std::string::npos) {
      warn(ProgressStep::kDottedName, {});
    }
    const int text = files.listed ? member_texts.IndexOfName(member) : -1;
    if (text == -1) continue;
    const std::string description = member + ".TEXT";
    const auto [holder, description_free] =
        claimed.try_emplace(FileNameKey(description, rule), member);
    if (!description_free) {
      warn(ProgressStep::kDescriptionNotWritten, description, holder->second);
      continue;
    }
    files.description = description;
    files.text = member_texts.ValueFromIndex(text);
  }
  return plan;
}

GetFilesResult GetFiles(TAS400Connection& connection, const HostLogin& login,
                        const std::string& work_folder, const std::string& lib,
                        const std::string& file, const std::vector<std::string>& member_lines,
                        const ProgressSink& progress) {
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  // The spooled report's job is named after the user, trimmed.
  RequireObjectName("User", Trim(login.user));
  ConnectSession(connection, login, kConnectLimit, progress);
  Lines member_names;
  Lines member_texts;
  Lines member_types;
  Report(progress, {ProgressStep::kDescribing, lib + "/" + file});
  connection.RemoteCommand("DSPFD FILE(" + lib + "/" + file + ") TYPE(*MBR) OUTPUT(*PRINT)");
  std::optional<std::string> report_failure;
  {
    Lines report;
    // The user as the AS400 tab held it when the operation began: the window
    // takes no input while an operation runs, so it is still the field's text.
    report_failure = FetchSpooledReport(connection, login.user, "QPDSPFD", "QPRTJOB", report);
    ParseMemberReport(report, member_names, member_texts, member_types);
  }
  if (report_failure) Report(progress, {ProgressStep::kReportUnavailable, *report_failure});
  const std::vector<std::string> members =
      MembersToFetch(member_lines, member_names, lib + "/" + file);

  const MemberFilesPlan plan =
      PlanMemberFiles(members, member_names, member_types, member_texts, kPlatformFileNames);
  for (const Progress& warning : plan.warnings) Report(progress, warning);

  const std::string lib_folder = work_folder + lib;
  const std::string file_folder = lib_folder + kPathSeparator + file;
  GetFilesResult result;
  result.folder = file_folder + kPathSeparator;
  const std::size_t count = plan.members.size();
  for (std::size_t i = 0; i < count; ++i) {
    const MemberFiles& files = plan.members[i];
    if (!files.refusal.empty()) throw UnsafeNameError(files.refusal);
    if (files.source.empty()) {
      ++result.skipped_count;
      continue;
    }
    TransferProgress received(progress, {ProgressStep::kReceiving, files.member, i + 1, count});
    DownloadMember(connection, lib, file, files.member, {lib_folder, file_folder},
                   result.folder + files.source, received);
    result.files.push_back(result.folder + files.source);
    Report(progress, {ProgressStep::kWritten, result.files.back()});
    if (!files.description.empty()) {
      Lines description;
      description.Add(files.text);
      description.SaveToFile(result.folder + files.description);
      result.files.push_back(result.folder + files.description);
      Report(progress, {ProgressStep::kWritten, result.files.back()});
    } else if (!files.listed && !report_failure) {
      Report(progress, {ProgressStep::kNotInReport, files.member, i + 1, count});
    }
    ++result.member_count;
  }
  return result;
}

}  // namespace velmora
