// The member list.
#include "operations/member_list.h"

#include <utility>

#include "operations/get_files.h"
#include "operations/member_record.h"
#include "operations/object_name.h"
#include "text/error.h"
#include "text/lines_index.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// A table's first value for name, through its index; empty when there is none.
class FirstValues {
 public:
  explicit FirstValues(const Lines& table) : table_(table), index_(table, LinesIndex::Key::kName) {}

  std::string Of(std::string_view name) const {
    const int entry = index_.Find(name);
    return entry == -1 ? std::string() : table_.ValueFromIndex(entry);
  }

 private:
  const Lines& table_;
  LinesIndex index_;
};

}  // namespace

std::vector<ListedMember> MemberList(const MemberReport& report) {
  const LinesIndex names(report.names, LinesIndex::Key::kWholeLine);
  const FirstValues types(report.types);
  const FirstValues records(report.records);
  const FirstValues changed(report.changed);
  const FirstValues texts(report.texts);
  const FirstValues updated(report.updated);
  std::vector<ListedMember> members;
  for (int i = 0; i < report.names.Count(); ++i) {
    const std::string_view name = report.names.Get(i);
    if (name.empty() || names.Find(name) != i) continue;
    // The date of the last change; the list shows no time.
    members.push_back({std::string(name), types.Of(name), records.Of(name),
                       changed.Of(name).substr(0, 10), texts.Of(name), updated.Of(name)});
  }
  return members;
}

FetchedReport ConnectAndFetchReport(Run& run, const ConnectionProfile& login,
                                    const std::string& lib, const std::string& file,
                                    const ProgressSink& progress) {
  TAS400Connection& connection = run.Connection();
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  // The spooled report's job is named after the user, trimmed.
  RequireObjectName("User", Trim(login.user));
  ConnectSession(connection, login, kConnectLimit, progress);
  Report(progress, {ProgressStep::kDescribing, lib + "/" + file});
  return FetchMemberReport(connection, login.user, lib, file);
}

namespace {

// The member report of lib/file, fetched as Get Files fetches it; without it
// there is no list: an empty one would read as a file without members.
MemberReport RequiredReport(Run& run, const ConnectionProfile& login, const std::string& lib,
                            const std::string& file, const ProgressSink& progress) {
  FetchedReport report = ConnectAndFetchReport(run, login, lib, file, progress);
  if (report.failure) throw Error("Member descriptions not available: " + *report.failure);
  return std::move(report.tables);
}

// The folder's record of source_file, an unusable one warned of.
LoadedRecord WarnedRecord(const std::string& member_folder, std::string_view source_file,
                          const ProgressSink& progress) {
  LoadedRecord record = LoadRecord(member_folder, source_file);
  if (record.unusable) Report(progress, {ProgressStep::kRecordUnusable, RecordPath(member_folder)});
  return record;
}

}  // namespace

std::vector<ListedMember> ListMembers(Run& run, const ConnectionProfile& login,
                                      const std::string& lib, const std::string& file,
                                      const ProgressSink& progress) {
  std::vector<ListedMember> members = MemberList(RequiredReport(run, login, lib, file, progress));
  if (members.empty()) {
    throw Error("The member report of " + lib + "/" + file + " lists no members.");
  }
  return members;
}

std::vector<HostMember> HostMembersOf(const std::vector<ListedMember>& members) {
  std::vector<HostMember> host;
  for (const ListedMember& member : members) {
    std::string file;
    try {
      file = MemberFileName(member.name, member.type);
    } catch (const UnsafeNameError&) {
      // Get Files writes no file for it: only a file of its member name can
      // be its.
    }
    host.push_back({member.name, std::move(file), {member.updated, member.records}});
  }
  return host;
}

std::vector<MemberStatus> MemberStatuses(Run& run, const ConnectionProfile& login,
                                         const std::string& work_folder, const std::string& lib,
                                         const std::string& file, const ProgressSink& progress) {
  const std::vector<HostMember> host =
      HostMembersOf(MemberList(RequiredReport(run, login, lib, file, progress)));
  const std::string member_folder = MemberFolder(work_folder, lib, file);
  const LoadedRecord record = WarnedRecord(member_folder, lib + "/" + file, progress);
  return FolderStates(
      host, record.entries, SourceFileNames(member_folder), kPlatformFileNames,
      [&](const std::vector<std::string>& names) { return DigestsInFolder(member_folder, names); });
}

std::vector<MemberState> ListedStates(const std::vector<ListedMember>& members,
                                      const std::string& member_folder,
                                      std::string_view source_file, const ProgressSink& progress) {
  const LoadedRecord record = WarnedRecord(member_folder, source_file, progress);
  const std::vector<MemberStatus> states = FolderStates(
      HostMembersOf(members), record.entries, SourceFileNames(member_folder), kPlatformFileNames,
      [&](const std::vector<std::string>& names) { return DigestsInFolder(member_folder, names); });
  std::vector<MemberState> listed;
  for (std::size_t i = 0; i < members.size(); ++i) listed.push_back(states[i].state);
  return listed;
}

}  // namespace velmora
