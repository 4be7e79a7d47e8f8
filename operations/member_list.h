// The members of a source physical file as its member report lists them, for
// the user to see and choose from before fetching any.
#pragma once

#include <string>
#include <vector>

#include "host/as400_connection.h"
#include "operations/member_report.h"
#include "operations/member_state.h"
#include "operations/progress.h"
#include "operations/run.h"
#include "operations/session.h"

namespace velmora {

struct ListedMember {
  std::string name;
  std::string type;     // the source type; empty when the report gives none
  std::string records;  // the total number of records, digits; empty when not given
  std::string changed;  // the last change date as YYYY-MM-DD; empty when not given
  std::string text;     // the description; empty when there is none
  std::string updated;  // the last source update as MemberReport keeps it; may be empty
};

// The members of the report's tables in report order, each once (a name
// listed again, in any letter case, is left out there; empty names too), with
// the first type, record count, change date, description and last source
// update of its name: the values Get Files would use for it.
std::vector<ListedMember> MemberList(const MemberReport& report);

// Checks lib, file and the trimmed user, whom the spooled report's job is
// named after, against the IBM i naming rule (ObjectNameError), connects the
// run's connection and fetches the member report of lib/file: how Get Files
// and the member lists begin. progress hears of the connect and of the
// report. Throws what ConnectSession and FetchMemberReport throw.
FetchedReport ConnectAndFetchReport(Run& run, const ConnectionProfile& login,
                                    const std::string& lib, const std::string& file,
                                    const ProgressSink& progress);

// Checks lib, file and the user against the IBM i naming rule
// (ObjectNameError), connects as Get Files does and fetches the member report
// of lib/file exactly as it does, transferring no member. Throws Error
// "Member descriptions not available: <the host's words>" when the report
// cannot be had, and "The member report of LIB/FILE lists no members." when
// it lists none; TooLargeError as FetchMemberReport does. progress hears of
// the connect and of the report.
std::vector<ListedMember> ListMembers(Run& run, const ConnectionProfile& login,
                                      const std::string& lib, const std::string& file,
                                      const ProgressSink& progress = {});

// Each of members as the states match it to local files: with the local
// file name Get Files gives it (empty when it can have none), its last
// source update and record count.
std::vector<HostMember> HostMembersOf(const std::vector<ListedMember>& members);

// Checks lib, file and the user as ListMembers does, connects and fetches
// the member report of lib/file, then gives FolderStates of its members in
// the member folder of work_folder (MemberFolder), with the folder's record
// of LIB/FILE and its source files: the report's members in its order, then
// the local files no member claims, in name order. An unusable record counts
// as none, and progress hears of it (kRecordUnusable). Throws Error "Member
// descriptions not available: <the host's words>" when the report cannot be
// had, FileError when the folder or a local file to compare cannot be read.
std::vector<MemberStatus> MemberStatuses(Run& run, const ConnectionProfile& login,
                                         const std::string& work_folder, const std::string& lib,
                                         const std::string& file,
                                         const ProgressSink& progress = {});

// The state of each of members (MemberList's of source_file, LIB/FILE, in
// its order) in its member folder (with the trailing separator):
// FolderStates of the members, each with the local file name Get Files gives
// it, the folder's record of source_file and its source files. An unusable
// record counts as none, and progress hears of it (kRecordUnusable). Throws
// FileError when the folder or a local file to compare cannot be read.
std::vector<MemberState> ListedStates(const std::vector<ListedMember>& members,
                                      const std::string& member_folder,
                                      std::string_view source_file,
                                      const ProgressSink& progress = {});

}  // namespace velmora
