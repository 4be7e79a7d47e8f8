// Get Files: chosen members of a source physical file from the host into
// work folder + LIB + separator + FILE, each named after the member with its
// source type as extension, and its description in member.TEXT beside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/as400_connection.h"
#include "operations/list_failure.h"
#include "operations/member_state.h"
#include "operations/progress.h"
#include "operations/run.h"
#include "operations/session.h"
#include "text/error.h"
#include "text/lines.h"
#include "text/text_rules.h"

namespace velmora {

// A member name, or a source type from the host's report, that cannot be
// part of a local file name in the member folder: it holds a path separator
// of either platform, a drive colon or a control character, or is "." or "..".
class UnsafeNameError : public Error {
 public:
  using Error::Error;
};

// The line of a member list that stands for every member the report lists:
// the host's own idiom, which no member name can be, since none starts with *.
inline constexpr std::string_view kAllMembers = "*ALL";

// The members that the lines of a member list name, in order: each line
// trimmed, blank lines skipped, and a line that is *ALL in any letter case
// replaced by every member of member_names (the report's, in its order; empty
// names left out). Throws Error naming report_of (LIB/FILE) when a line is
// *ALL and member_names holds no member.
std::vector<std::string> MembersToFetch(const std::vector<std::string>& member_lines,
                                        const Lines& member_names, std::string_view report_of);

// The member folder of lib/file, where Get Files writes its members: work
// folder + LIB + separator + FILE + separator, the names as given.
std::string MemberFolder(const std::string& work_folder, const std::string& lib,
                         const std::string& file);

// The local file name of member in the member folder: member + "." + type,
// or member alone when type is empty. Throws UnsafeNameError when either
// could not stand in a file name there.
std::string MemberFileName(const std::string& member, const std::string& type);

// What Get Files writes for one member of its list, decided for the whole
// list before anything is fetched, so that it does not hang on the order in
// which members are then fetched.
struct MemberFiles {
  std::string member;
  bool listed = false;      // the member report has an entry for it
  std::string source;       // file name of its lines; empty: the member is not fetched
  std::string description;  // file name of its description; empty: none is written
  std::string text;         // the description
  std::string refusal;      // the UnsafeNameError message that ends the list at this member
};

struct MemberFilesPlan {
  std::vector<MemberFiles> members;  // one per member of the list, in its order
  std::vector<Progress> warnings;    // in the order of the list
};

// The local files of members (MembersToFetch's list) in the member folder,
// from the report's tables. In list order, each member claims its file names
// as rule compares them: a member whose file of lines is already claimed is
// not fetched (kFileTaken), and a description whose file is claimed, the
// member's own source of type TEXT included, is not written
// (kDescriptionNotWritten). Under FileNameRule::kWindows a member whose name
// is a device name is not fetched (kDeviceName). A member saved without a
// source type whose name holds a '.' is warned of (kDottedName). A name that
// cannot stand in the folder (MemberFileName) claims nothing and carries its
// refusal.
MemberFilesPlan PlanMemberFiles(const std::vector<std::string>& members, const Lines& member_names,
                                const Lines& member_types, const Lines& member_texts,
                                FileNameRule rule);

struct GetFilesResult {
  std::string folder;              // work folder + LIB + separator + FILE + separator
  int member_count = 0;            // members downloaded and saved
  int skipped_count = 0;           // members not fetched or not written, each with its warning
  int up_to_date_count = 0;        // members not fetched: the same on both sides (changed_only)
  std::vector<std::string> files;  // every local file written, in order
};

// lib, file and the user, which go into CL commands, are checked against the
// IBM i naming rule before connecting (ObjectNameError). member_lines are the
// lines of the member list as the user gave them; they become the members to
// fetch as MembersToFetch says, their files are planned by PlanMemberFiles
// under the platform's file name rule (its warnings reported, and an
// UnsafeNameError of the plan thrown, before any member is fetched), and the
// members are fetched over login.connections connections, each streamed to
// its file, which replaces an older one only once the download is complete
// (as its .TEXT file does when written). A failed download or an unwritable
// file ends the list with ItemFailedError naming that member and counting
// the members written, leaving that member's older files as they were; the
// files written for the other members stay. The member report is not
// needed: without it every member is saved without extension and without
// description, and progress hears why (kReportUnavailable); a member the
// report does not list is saved the same way (kNotInReport); a report whose
// tables pass kMaxReportTables is refused with TooLargeError. progress also
// hears of the connect, the report, each member before it is fetched (its
// place: the members settled before it, skipped ones included, plus one, of
// the list's length), the bytes received for it, each local file written,
// and of a member's lines that hold the host's substitution character
// (kSubstituted).
//
// With login.source_dates every member's name is checked against the IBM i
// naming rule before any is fetched (it goes into SQL and CL), the first
// connection looks the file's shape up once (LookUpSourceShape) and each
// member is fetched with its dates (DownloadDatedMember): the same source
// file as without, and its companion, both in files. When the shape cannot
// be had progress hears why, once (kSourceDatesUnavailable), and the
// members are fetched as without dates, no companion written.
// Before anything is fetched, each member's state is told from the report,
// the member folder's record of LIB/FILE (an unusable one warned of,
// kRecordUnusable, and taken as none) and its local files, for the local
// file the member would replace, and options say what comes of it
// (GetActionFor): a member whose local file changed since it was fetched is
// not fetched (kLocalEditKept, counted as skipped); a member whose local
// file has no record is fetched, but replaces the file only when the two
// are the same, else the file stays (kLocalFileKept, skipped); with
// changed_only a member the same on both sides is not fetched (counted as
// up to date), unless source dates are fetched and its companion is
// missing. A member written writes its description file member.TEXT only
// as DescriptionActionFor says, from the record's digest of it (overwrite
// aside): a local one that changed since the record stays
// (kDescriptionEditKept), and so does one the record does not know that
// differs from the host's description (kDescriptionFileKept); the member
// is not skipped. Every member written, also before a failure, goes into
// the record with the report's last source update and record count, the
// digest and size of its file, and the digest of its member.TEXT as now
// on disk when Velmora wrote it or the record knew it; a record that
// cannot be written is warned of (kRecordNotSaved).
GetFilesResult GetFiles(Run& run, const ConnectionProfile& login, const std::string& work_folder,
                        const std::string& lib, const std::string& file,
                        const std::vector<std::string>& member_lines,
                        const SyncOptions& options = {}, const ProgressSink& progress = {});

}  // namespace velmora
