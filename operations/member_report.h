// The member description report that the host prints for DSPFD TYPE(*MBR),
// read by fixed column and marker text as its bytes arrive, into member
// names, descriptions, source types, record counts and change moments.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/as400_connection.h"
#include "text/line_stream.h"
#include "text/lines.h"

namespace velmora {

// The report's tables: names holds each member line's name in report order;
// the others hold member=value entries. A member listed twice has two
// entries of each kind, and look-ups find the first.
struct MemberReport {
  Lines names;
  Lines texts;
  Lines types;
  Lines records;  // member=the total number of records, digits only or empty
  // member=the last change date/time (any change of the member) as
  // YYYY-MM-DD HH:MM:SS, YYYY-MM-DD when the host printed a date alone, or
  // empty
  Lines changed;
  // member=the last source update date/time (a change of its records) as
  // YYYY-MM-DD HH:MM:SS, or empty; printed for source files only
  Lines updated;
};

// The most that the tables of one report may hold, entries and their line
// views counted: a source file holds at most 32,767 members, whose entries
// come to about 9 MiB.
inline constexpr std::size_t kMaxReportTables = std::size_t{16} << 20;

// The report's labelled lines carry their value from column 61 (the colon is
// at column 48, the keyword at 50); the member and description lines have the
// keyword after the colon. A few lines of a member's block as an English host
// prints them (an Italian host labels the same lines "Tipo origine", "Numero
// totale di record", "Data/ora ultima modifica" and "Data/ora ultimo
// aggiornamento origine", and prints dates dd/mm/yy):
//
//    Member  . . . . . . . . . . . . . . . . . . : MBR        ORD001
//      Member level identifier . . . . . . . . . :            1261215101522
//      Member creation date  . . . . . . . . . . :            26-12-15
//      Text 'description'  . . . . . . . . . . . : TEXT       Order entry
//      ...
//        Total number of records . . . . . . . . :            64
//      ...
//        Last change date/time . . . . . . . . . :            26-12-15 10:15:22
//      ...
//      Source type . . . . . . . . . . . . . . . :            RPGLE
//      Last source update date/time  . . . . . . :            26-12-15 10:15:21
//
// The host keeps both moments of every source member: the last change moves
// with any change of the member (its description too), the last source
// update with a change of its records, and with it the last change.
//
// The source type comes late in a block of about 50 lines and often on the
// next page, after a page header that holds none of the markers.
//
// Lines are split as Lines splits text. For each line, in order, and every
// test on every line:
// - ": MBR": the 15 characters at column 61, trimmed, become the current
//   member (even when empty) and are appended to names;
// - with a current member, member=value appended for ": TEXT" to texts (50
//   characters, a whole description), for "Tipo origine" or "Source type" to
//   types (10 characters), for "Numero totale di record" or "Total number of
//   records" to records (15 characters, kept when all digits), for
//   "Data/ora ultima modifica" or "Data ultima modifica" (dd/mm/yy) or "Last
//   change date" (yy-mm-dd) to changed, and for "Data/ora ultimo
//   aggiornamento origine" (dd/mm/yy) or "Last source update date/time"
//   (yy-mm-dd) to updated (20 characters each, as ReportStamp gives them).
// Markers match with exact case, anywhere in the line. Entries are never
// removed. The parser holds the tables and the first 110 characters of the
// line under way, never the report.
// How the report's columns are counted: in bytes, for a report in an 8-bit
// character set, or in characters when the host sends it in UTF-8 (CCSID
// 1208), where a description's 50 characters may take up to 200 bytes.
enum class ReportColumns { kBytes, kUtf8Characters };

class MemberReportParser {
 public:
  // report_of (LIB/FILE) names the report in the TooLargeError of Feed.
  explicit MemberReportParser(std::string report_of, ReportColumns columns = ReportColumns::kBytes);

  // The next bytes of the report. Throws TooLargeError once the tables pass
  // kMaxReportTables.
  void Feed(std::string_view bytes);
  // The tables, once the last bytes are in: a last line without a line end
  // counts. The parser is spent.
  MemberReport Finish();

 private:
  void Piece(std::string_view piece, bool ended);
  void Line(std::string_view head, unsigned markers);
  std::string_view ValueAt(std::string_view head, std::size_t width) const;
  void Charge(std::size_t entry_size);
  void Add(Lines& table, std::string_view value);

  std::string report_of_;
  ReportColumns columns_;
  // How many bytes of a line's start hold every field.
  std::size_t head_length_;
  LineSplitter splitter_;
  // The line under way when it comes in more than one piece: its first
  // characters, the markers found so far, and its last characters, where a
  // marker cut by a piece boundary begins.
  std::string head_;
  std::string tail_;
  unsigned markers_ = 0;
  std::string member_;
  MemberReport tables_;
  std::size_t table_bytes_ = 0;
};

// A date of the report as YYYY-MM-DD: day_first for the dd/mm/yy of an
// Italian host, else the yy-mm-dd of an English one; two-digit years 40 to 99
// are 19xx and 00 to 39 are 20xx, the host's own window. Empty for anything
// else, a date that no calendar has included.
std::string ReportDate(std::string_view value, bool day_first);

// A change moment of the report, its date as ReportDate reads it, then one
// or more blanks and the time HH:MM:SS (or HH.MM.SS), as YYYY-MM-DD HH:MM:SS;
// a date alone as YYYY-MM-DD. Empty for anything else.
std::string ReportStamp(std::string_view value, bool day_first);

// Has the host print the member report of lib/file (DSPFD, on the connection
// as it is) and reads it as it arrives through the spooled report of user,
// its columns counted in characters when the connection's CCSID is 1208.
// When the report cannot be had the tables are empty and failure holds the
// host's words for why, on one line. Throws what FetchSpooledReport lets
// through and the TooLargeError of the parser.
struct FetchedReport {
  MemberReport tables;
  std::optional<std::string> failure;
};
FetchedReport FetchMemberReport(TAS400Connection& connection, std::string_view user,
                                const std::string& lib, const std::string& file);

}  // namespace velmora
