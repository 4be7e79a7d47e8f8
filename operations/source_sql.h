// The CL commands, RUNSQL statements among them, that carry source sequence
// numbers and dates, which a plain transfer loses: RETR of a source member
// gives its text alone, and a STOR into one resequences it and dates every
// line anew. Everything is worked in QTEMP, which the FTP session's job keeps
// across its commands and transfers and drops at its end:
//
// - the shape of the source file (its text length and CCSID) from the
//   catalog, QSYS2/SYSCOLUMNS, into a table fetched by RETR;
// - fetching: an alias over the member, and a one-column table of the member's
//   records as DIGITS(SRCSEQ), DIGITS(SRCDAT) and SRCDTA run together, cast to
//   the file's CCSID so that the host converts the text as it converts the
//   member's, in relative record order; RETR of that table gives each line
//   with its 12 digits in front;
// - sending: the lines with their 12 digits stored into a one-column table,
//   inserted into a QTEMP source file of the same shape, and that copied over
//   the member by CPYF, source file to source file, which keeps the numbers
//   and dates (SRCOPT(*SAME)) and replaces the member in one command, so that
//   a failure before it leaves the member as it was. CPYF between a data and
//   a source file would need FMTOPT(*CVTSRC), which drops them.
//
// The names that go into these commands are checked against the IBM i naming
// rule (ObjectNameError) and, inside SQL, written in capitals, in double
// quotes when they hold a character an SQL ordinary identifier does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/error.h"

namespace velmora {

// The longest subcommand the host's FTP server takes: "RCMD " + a command.
inline constexpr std::size_t kMaxSubcommand = 1000;

// The QTEMP objects: the alias over the member, the table of the member's
// dated lines, the table of the file's shape, the table of the lines to
// send, and the source file they are inserted into.
inline constexpr std::string_view kMemberAlias = "VLMA";
inline constexpr std::string_view kDatedTable = "VLMF";
inline constexpr std::string_view kShapeTable = "VLMC";
inline constexpr std::string_view kUploadTable = "VLMU";
inline constexpr std::string_view kSourceCopy = "VLMS";

// The longest text of a source record: 32766 less the 12 of its sequence
// number and date.
inline constexpr std::size_t kMaxSourceText = 32754;

struct SourceShape {
  std::size_t text_length = 0;  // the record length less 12
  std::uint16_t ccsid = 0;      // the CCSID of the text column
  bool operator==(const SourceShape&) const = default;
};

// The shape a record of the shape table gives: its 10 digits, the text
// length then the CCSID, each of 5; nothing for anything else, a length of 0
// or over kMaxSourceText, or a CCSID over 65535.
std::optional<SourceShape> ParseShapeRecord(std::string_view record);

// Why the dates of a file of this shape cannot travel as text, as the end of
// a sentence that names the file ("has CCSID 65535, ..."), empty when they
// can: the host converts nothing of a file tagged 65535 (or 65534), and a
// text column without CCSID is no text.
std::string ShapeProblem(const SourceShape& shape);

// "RUNSQL SQL('statement') COMMIT(*NONE)", the apostrophes of the statement
// doubled. Throws Error when the command would pass kMaxSubcommand.
std::string RunSqlCommand(std::string_view statement);

// The commands, each without the "RCMD " that carries it.
std::string ShapeQueryCommand(std::string_view lib, std::string_view file);
std::string CreateAliasCommand(std::string_view lib, std::string_view file,
                               std::string_view member);
std::string CreateDatedTableCommand(const SourceShape& shape);
std::string CreateUploadTableCommand(const SourceShape& shape);
std::string CreateSourceCopyCommand(const SourceShape& shape);
std::string InsertDatedLinesCommand();
std::string ReplaceMemberCommand(std::string_view lib, std::string_view file,
                                 std::string_view member);
std::string DropTableCommand(std::string_view table);
std::string DropAliasCommand();
std::string DeleteSourceCopyCommand();

}  // namespace velmora
