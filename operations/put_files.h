// Put Files: local source files into one source physical file on the host, a
// member per file named after it, with the file's extension as source type
// and the first line of member.TEXT beside it as description.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/as400_connection.h"
#include "operations/list_failure.h"
#include "operations/member_state.h"
#include "operations/run.h"
#include "operations/session.h"
#include "text/error.h"
#include "text/line_stream.h"
#include "text/text_rules.h"

namespace velmora {

// The record length of the source files Put Files creates; the host keeps 12
// characters of each record for sequence number and date, so lines of up to
// 100 characters arrive whole.
inline constexpr int kSourceRecordLength = 112;
inline constexpr std::size_t kSourceLineLength = kSourceRecordLength - 12;

// The longest description the host keeps for a member; it cuts a longer one.
inline constexpr std::size_t kMaxDescription = 50;

// Counts the lines longer than kSourceLineLength characters, trailing blanks
// not counted (the host pads records with blanks): the lines the host cuts
// when they go into a source file of kSourceRecordLength. The text comes in
// pieces and is split into lines as Lines splits it; only the count is kept.
class LongLineCounter {
 public:
  void Feed(std::string_view text);
  // The count, once the text is in: a last line without a line end counts.
  std::size_t Finish();

 private:
  LineSplitter splitter_;
  std::size_t length_ = 0;          // characters of the line so far
  std::size_t without_blanks_ = 0;  // the same, trailing blanks not counted
  std::size_t count_ = 0;
};

// The long lines of the local file at path, read a piece at a time. Throws
// what FileReader throws.
std::size_t LongLineCountOf(const std::string& path);

// The message of Put Files when memory runs out.
class OutOfMemoryError : public Error {
 public:
  using Error::Error;
};

// The file name without its extension: CUST.V2.CLLE gives CUST.V2.
std::string MemberNameOf(std::string_view name);
// The extension without its dot, empty when there is none: CUST.V2.CLLE gives
// CLLE, README gives nothing.
std::string SourceTypeOf(std::string_view name);

struct SourceMember {
  std::string member;
  std::string type;  // empty for a file name without extension
};

// The member and source type a local file name gives, each checked against
// the IBM i naming rule (the type only when there is one) because both go
// into CL commands unquoted. Throws ObjectNameError.
SourceMember SourceMemberOf(std::string_view name);

// The CL commands of Put Files, without the "RCMD " that carries them. Names
// are joined as given; only the description is quoted.
std::string CreateLibraryCommand(std::string_view lib);
std::string CreateSourceFileCommand(std::string_view lib, std::string_view file,
                                    std::string_view member);
// The source file without a member, as Put Files with source dates creates
// a missing one before it copies members into it.
std::string CreateSourceFileCommand(std::string_view lib, std::string_view file);
std::string ChangeMemberCommand(std::string_view lib, std::string_view file,
                                std::string_view member, std::string_view type,
                                std::string_view text);

// The description for the file at path sent as member: the first line, not
// trimmed, of member.TEXT in the same folder, or a single blank when that
// file is missing or empty. Throws FileError when it exists but cannot be
// read.
std::string DescriptionFor(std::string_view path, std::string_view member);

// The description DescriptionFor gives, and the digest of the member.TEXT
// it was read from, in one read of that file; the digest is empty when
// there is no member.TEXT.
struct DescriptionFile {
  std::string text;
  std::string sha256;
};
DescriptionFile ReadDescriptionFor(std::string_view path, std::string_view member);

// The length of a description as the host keeps it, trailing blanks not
// counted.
std::size_t DescriptionLength(std::string_view text);

// Throws Error naming the file (its name, such as A.RPGLE) when description
// holds a NUL, CR or LF, which no host command can carry.
void RequireSendableDescription(std::string_view name, std::string_view description);

// The paths in order without repeats, each where it first comes: two paths
// are one file when rule finds them the same (on Windows, letter case aside).
std::vector<std::string> DistinctPaths(const std::vector<std::string>& paths, FileNameRule rule);

struct PutFilesResult {
  std::vector<std::string> members;  // LIB/FILE.MEMBER of each file sent, in order
  int skipped_count = 0;             // files not sent: members changed on the host, descriptions
  int up_to_date_count = 0;          // files not sent: unchanged (changed_only)
};

// Checks lib and file against the IBM i naming rule, then every path in
// order, a path chosen again left out silently (DistinctPaths under the
// platform's rule): the member and type its name gives (SourceMemberOf),
// refusing two files of one member ("A.RPGLE and A.CLLE are both member A
// of LIB/FILE: choose one of them. Nothing was sent.", with their paths),
// and, for a file
// with an extension, its description (DescriptionFor, RequireSendableDescription;
// progress hears of one longer than the host keeps, kLongDescription, and
// under CCSID 1208 of one the host cannot receive whole in a CL command,
// kDescriptionNotWhole), all before connecting, so that a refusal sends
// nothing. A work file of Velmora's (IsVelmoraWorkFile) is left out, and
// progress hears of it (kWorkFileNotSent); so is an M.TEXT beside another
// file of member M in its folder (DescribedSourceBeside), which is M's
// description (kDescriptionNotSent, counted as skipped). Then closes the
// connection if it is open, connects with the system's own wait, creates LIB,
// and hands the files out to login.connections connections; for each file
// one of them reads it once for its long lines, creates FILE with the member,
// uploads the file's lines as LIB/FILE.MEMBER as they are read a second time,
// and for a file with an extension sets the member's source type and
// description. Memory holds pieces of a file, never the file; should it run
// out all the same, OutOfMemoryError says so. The host's replies to CRTLIB and
// CRTSRCPF are not examined (they fail whenever the library or file exists);
// a CHGPFM reply that is not positive is a warning (kMemberNotChanged, with
// the host's words) and the list goes on, the member's lines being on the
// host. A file that cannot be read, an upload the host refuses, or a file
// whose size or modification time after its upload is not what it was
// before its first read ("NAME changed while it was sent; the member on the
// host may now be incomplete.") ends the list with ItemFailedError naming
// the file and counting the files sent, the unreadable file before anything
// is sent for it; the files sent before stay sent. progress hears of the connect and of each file
// before it is sent, and before anything is sent for the file of its lines that the host will cut
// (kLongLines) and, under CCSID 1208, of a file that is not UTF-8 (kNotUtf8): the file is still
// sent. Under 1208 a UTF-8 description goes into CHGPFM in Latin-1.
//
// With login.source_dates each line keeps its sequence number and date:
// after CRTLIB the first connection looks the file's shape up
// (LookUpSourceShape), creating a missing source file first; each file is
// then read whole (TooLargeError past kMaxMemberInMemory), its lines stamped
// against its companion (PlanDatedLines; progress hears of damaged
// companion lines, kCompanionDamaged, and of a member numbered anew,
// kRenumbered), sent with their stamps (SendDatedMember; an empty file as a
// plain upload), its type and description set as without dates, and its
// companion rewritten to what the host now holds (kWritten). When the dates
// cannot be kept (no RUNSQL, no source file, a file of CCSID 65535) each file
// fails before anything is sent for it, the message saying why and how to
// send without dates; a file that changed while it was read fails the same
// way, and a step the host refuses (DatedSendError) leaves its member as it
// was.
//
// A cancel of run before the files are handed out gives up at once; after
// it, every connection finishes the file it is sending and the list ends
// there with ListCancelledError (the files sent counted).
//
// When a folder of the files has a record of LIB/FILE (an unusable one is
// warned of, kRecordUnusable, and taken as none), or with changed_only, the
// member report is read first, on the first connection, and each file's
// state is told from it, the record and the file's content; options say
// what comes of it (PutActionFor): a file whose member changed on the host
// since the record is not sent (kHostChangeKept, counted as skipped), and
// with changed_only a file without a local change is not sent (counted as
// up to date). Without the report (kReportUnavailable) nothing is known to
// have changed on the host. Once the files have gone, also after a failure,
// one report read again on the first connection (logged in again when a
// failure closed it) gives the host's facts of each file sent, and the file goes into its folder's
// record with them and the digest and size it was sent with, and the digest of the member.TEXT
// whose description the host took (when it did not take one, what the record knew of it); a record
// that cannot be written is warned of (kRecordNotSaved).
PutFilesResult PutFiles(Run& run, const ConnectionProfile& login,
                        const std::vector<std::string>& file_paths, const std::string& lib,
                        const std::string& file, const SyncOptions& options = {},
                        const ProgressSink& progress = {});

}  // namespace velmora
