// Which side changed: each member of a source file, from the host's member
// report, the record of what was last written or sent, and the local files
// of its member folder, is in one state. A local file's change is its
// content (its digest and size against the record), never its time stamp,
// which editors and checkouts touch; the host's is its last source update
// and record count against the record.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/member_record.h"
#include "text/sha256.h"
#include "text/text_rules.h"

namespace velmora {

enum class MemberState {
  kSame,            // neither side changed since the record
  kChangedOnHost,   // the host's member changed, the local file did not
  kChangedLocally,  // the local file changed, the host's member did not
  kChangedOnBoth,   // both changed: a conflict
  kOnlyOnHost,      // a member of the report without a local file
  kOnlyLocal,       // a local file whose member the report does not list
  kUnknown,         // a local file without a record (or without a report)
};

// The state as the user reads it: "uguale", "modificato sull'host",
// "modificato in locale", "modificato su entrambi", "solo sull'host", "solo
// in locale", "sconosciuto".
std::string_view StateWord(MemberState state);

// What the report says of a member now.
struct HostFacts {
  std::string updated;  // last source update, as MemberReport keeps it; may be empty
  std::string records;  // total number of records; may be empty
};

// The state of one member. have_report: the report could be had (without
// it nothing is known of the host). host: the report's facts, nothing when
// it does not list the member. record: the record's entry for the member's
// local file, null when there is none. local: the local file's digest and
// size, nothing when there is no local file. The host's member changed when
// its last source update or record count differs from the record's, or the
// report gives no last source update to compare: what cannot be shown the
// same counts as changed. Nothing when neither side has the member.
std::optional<MemberState> StateOf(bool have_report, const std::optional<HostFacts>& host,
                                   const RecordEntry* record,
                                   const std::optional<FileDigest>& local);

// A member of the report with the local file name Get Files gives it (empty
// when it cannot have one).
struct HostMember {
  std::string name;
  std::string file;
  HostFacts facts;
};

struct MemberStatus {
  MemberState state = MemberState::kUnknown;
  std::string member;
  std::string local_file;   // empty for kOnlyOnHost
  std::string host_moment;  // the report's last source update; empty when none
};

// The state of every member of a member folder: the report's members in its
// order (report: nothing when it could not be had), then the local files
// that no member of the report claims, in name order. local_files are the
// names of the folder's source files (SourceFileNames). A member of the
// report claims, as rule compares names: the file its record entry names,
// else the file Get Files gives it, else (once every member has had those)
// the first unclaimed file whose member name, as Put Files reads it
// (MemberNameOf), is the member's, letter case aside. A record entry counts
// only for the file it names. An unclaimed M.TEXT is the description of
// member M when the report or another local file has M, and is left out. A
// local file nobody claims belongs to the member its record entry names,
// else to its member name; when the report lists that member, the file is
// sconosciuto (the member's own file is the one it claimed).
// digests_of(names) is asked at most once, for the local files with a
// record entry and a member in the report (the others need no content to be
// placed), and gives their digests in the order of names. wanted, when
// given, keeps the report's members it does not want out of the states
// (their files still claimed, their contents never read). Throws what
// digests_of throws.
std::vector<MemberStatus> FolderStates(
    const std::optional<std::vector<HostMember>>& report,
    const std::optional<std::vector<RecordEntry>>& record,
    const std::vector<std::string>& local_files, FileNameRule rule,
    const std::function<std::vector<FileDigest>(const std::vector<std::string>& names)>& digests_of,
    const std::function<bool(std::string_view member)>& wanted = {});

// Whether name is M.TEXT for its member name M (MemberNameOf), as rule
// compares names: the name a description of M has.
bool IsDescriptionName(std::string_view name, FileNameRule rule);

// The source file of member M beside name when name is M.TEXT
// (IsDescriptionName) and folder_files, the names of the source files of its
// folder (SourceFileNames), hold another file whose member name is M,
// letter case aside: the first such in name order. name is then M's
// description, which Put Files reads beside M's source, not a source of its
// own. Nothing for any other name, and for an M.TEXT alone, which is the
// source of a member of type TEXT.
std::optional<std::string> DescribedSourceBeside(std::string_view name,
                                                 const std::vector<std::string>& folder_files,
                                                 FileNameRule rule);

// The digests of the files called names in member_folder (with its trailing
// separator), in the order of names, as DigestsOfFiles reads them.
std::vector<FileDigest> DigestsInFolder(const std::string& member_folder,
                                        const std::vector<std::string>& names);

// What Get Files and Put Files are told to do about the states.
struct SyncOptions {
  bool overwrite = false;     // replace a change of the other side all the same
  bool changed_only = false;  // move only what changed
};

// What Get Files does with a member: fetch it; fetch it but write it only
// when it is the same as the local file it would replace (which has no
// record to tell); leave a local file that changed as it is; leave a member
// that is already up to date.
enum class GetAction { kFetch, kFetchAndCompare, kKeepLocalEdit, kUpToDate };

// state: the member's, for the local file that Get Files would replace;
// nothing when there is no such file. Without overwrite a local change
// (modificato in locale, su entrambi) is kept and a file without a record
// (sconosciuto) is compared; with changed_only a member the same on both
// sides (uguale) is up to date.
GetAction GetActionFor(std::optional<MemberState> state, const SyncOptions& options);

// What Get Files does with the description file of a member it writes,
// member.TEXT: write it; keep the local one, which changed since the record;
// keep the local one, which has no recorded digest and is not the host's
// description.
enum class DescriptionAction { kWrite, kKeepEdit, kKeepUnrecorded };

// local: the digest of the local member.TEXT, nothing when there is none.
// recorded: the record's digest of it as written or sent, empty when there
// was none, nothing when the record does not know it. fetched: the digest
// of member.TEXT as Get Files would write it. A local file that is already
// the host's description, or that the record knows unchanged, is written;
// another is kept unless overwrite.
DescriptionAction DescriptionActionFor(const std::optional<std::string>& local,
                                       const std::optional<std::string>& recorded,
                                       const std::string& fetched, bool overwrite);

// What Put Files does with a file: send it; leave the host's member that
// changed since the record as it is; leave a file that did not change.
enum class PutAction { kSend, kKeepHostChange, kUnchanged };

// state: the file's. Without overwrite a member changed on the host
// (modificato sull'host, su entrambi) is kept. With changed_only only a
// local change is sent: modificato in locale, solo in locale, and with
// overwrite also modificato su entrambi.
PutAction PutActionFor(MemberState state, const SyncOptions& options);

// The names of the regular files of member_folder (with its trailing
// separator) in name order, leaving out those whose name starts with a dot
// (.velmora and the like are never sources) and Velmora's own work files
// (IsVelmoraWorkFile). Throws FileError when the folder
// cannot be read; a missing folder has no files.
std::vector<std::string> SourceFileNames(const std::string& member_folder);

}  // namespace velmora
