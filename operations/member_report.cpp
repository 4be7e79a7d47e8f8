// Reading the member description report as it arrives.
#include "operations/member_report.h"

#include <algorithm>
#include <array>
#include <utility>

#include "host/host_error.h"
#include "host/spooled_report.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

constexpr std::size_t kValueColumn = 61;
constexpr std::size_t kMemberWidth = 15;
// A member's description holds up to 50 characters, all printed from column
// 61. A width of 40 once cut longer ones, and a round trip through Get Files
// and Put Files then shortened them on the host.
constexpr std::size_t kTextWidth = 50;
constexpr std::size_t kTypeWidth = 10;
constexpr std::size_t kRecordsWidth = 15;
// A change moment: date, a blank, time (17 characters), with room for more
// blanks between them.
constexpr std::size_t kStampWidth = 20;
// The part of a line that any field comes from, in characters; a UTF-8
// character takes at most 4 bytes.
constexpr std::size_t kHeadLength = kValueColumn - 1 + kTextWidth;
constexpr std::size_t kLongestUtf8Character = 4;

enum Marker : unsigned {
  kMemberLine = 1 << 0,
  kTextLine = 1 << 1,
  kItalianType = 1 << 2,
  kEnglishType = 1 << 3,
  kItalianRecords = 1 << 4,
  kEnglishRecords = 1 << 5,
  kItalianChanged = 1 << 6,
  kEnglishChanged = 1 << 7,
  kItalianUpdated = 1 << 8,
  kEnglishUpdated = 1 << 9,
};

constexpr unsigned kItalianDates = kItalianChanged | kItalianUpdated;

// The source type's, the record count's and the change moments' lines are
// known by their labels only, which are in the host's language: Italian or
// English. "Last change date" is the start of the host's "Last change
// date/time" as well; the Italian label with a date alone is a shorter
// report's.
constexpr std::array<std::pair<std::string_view, Marker>, 11> kMarkers = {{
    {": MBR", kMemberLine},
    {": TEXT", kTextLine},
    {"Tipo origine", kItalianType},
    {"Source type", kEnglishType},
    {"Numero totale di record", kItalianRecords},
    {"Total number of records", kEnglishRecords},
    {"Data ultima modifica", kItalianChanged},
    {"Data/ora ultima modifica", kItalianChanged},
    {"Last change date", kEnglishChanged},
    {"Data/ora ultimo aggiornamento origine", kItalianUpdated},
    {"Last source update date/time", kEnglishUpdated},
}};

constexpr std::size_t kLongestMarker = [] {
  std::size_t longest = 0;
  for (const auto& [text, marker] : kMarkers) longest = std::max(longest, text.size());
  return longest;
}();

// The bytes a marker begins with, so that MarkersIn reads a line once
// rather than once for each marker.
constexpr std::array<bool, 256> kMarkerStarts = [] {
  std::array<bool, 256> starts{};
  for (const auto& [text, marker] : kMarkers)
    starts[static_cast<unsigned char>(text.front())] = true;
  return starts;
}();

unsigned MarkersIn(std::string_view text) {
  unsigned found = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!kMarkerStarts[static_cast<unsigned char>(text[at])]) continue;
    const std::string_view rest = text.substr(at);
    for (const auto& [marker_text, marker] : kMarkers) {
      if (marker_text.front() == rest.front() && rest.starts_with(marker_text)) found |= marker;
    }
  }
  return found;
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number that two digits at text[at] spell, or -1.
int TwoDigits(std::string_view text, std::size_t at) {
  if (!AllDigits(text.substr(at, 2))) return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

int DaysIn(int month, int year) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// HH:MM:SS (or HH.MM.SS, the other time separator a job may use) as
// HH:MM:SS; empty for anything else.
std::string ReportTime(std::string_view value) {
  if (value.size() != 8 || value[2] != value[5] || (value[2] != ':' && value[2] != '.')) return {};
  const int hours = TwoDigits(value, 0);
  const int minutes = TwoDigits(value, 3);
  const int seconds = TwoDigits(value, 6);
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) {
    return {};
  }
  std::string time(value);
  time[2] = time[5] = ':';
  return time;
}

}  // namespace

std::string ReportStamp(std::string_view value, bool day_first) {
  const std::string date = ReportDate(value.substr(0, 8), day_first);
  if (date.empty() || value.size() == 8) return date;
  const std::string_view rest = value.substr(8);
  const std::size_t time_at = rest.find_first_not_of(' ');
  if (time_at == 0 || time_at == std::string_view::npos) return {};
  const std::string time = ReportTime(rest.substr(time_at));
  return time.empty() ? std::string() : date + " " + time;
}

std::string ReportDate(std::string_view value, bool day_first) {
  const char separator = day_first ? '/' : '-';
  if (value.size() != 8 || value[2] != separator || value[5] != separator) return {};
  const int first = TwoDigits(value, 0);
  const int month = TwoDigits(value, 3);
  const int last = TwoDigits(value, 6);
  if (first < 0 || month < 1 || month > 12 || last < 0) return {};
  const int two_digit_year = day_first ? last : first;
  const int day = day_first ? first : last;
  const int year = two_digit_year + (two_digit_year >= 40 ? 1900 : 2000);
  if (day < 1 || day > DaysIn(month, year)) return {};
  std::string date = std::to_string(year) + "-00-00";
  date[5] = static_cast<char>('0' + month / 10);
  date[6] = static_cast<char>('0' + month % 10);
  date[8] = static_cast<char>('0' + day / 10);
  date[9] = static_cast<char>('0' + day % 10);
  return date;
}

MemberReportParser::MemberReportParser(std::string report_of, ReportColumns columns)
    : report_of_(std::move(report_of)),
      columns_(columns),
      head_length_(columns == ReportColumns::kBytes ? kHeadLength
                                                    : kHeadLength * kLongestUtf8Character) {}

std::string_view MemberReportParser::ValueAt(std::string_view head, std::size_t width) const {
  return Trim(columns_ == ReportColumns::kBytes
                  ? FixedField(head, kValueColumn, width)
                  : FixedFieldOfCharacters(head, kValueColumn, width));
}

void MemberReportParser::Feed(std::string_view bytes) {
  splitter_.Feed(bytes, [this](std::string_view piece, bool ended) { Piece(piece, ended); });
}

MemberReport MemberReportParser::Finish() {
  if (splitter_.InLine()) Line(head_, markers_);
  return std::move(tables_);
}

void MemberReportParser::Piece(std::string_view piece, bool ended) {
  if (!splitter_.InLine() && ended) {
    // The whole line in one piece, as nearly every line of a download comes.
    Line(piece.substr(0, head_length_), MarkersIn(piece));
    return;
  }
  if (head_.size() < head_length_) head_.append(piece.substr(0, head_length_ - head_.size()));
  markers_ |= MarkersIn(piece);
  // A marker that the boundary cuts begins in the tail of what came before.
  std::string joined = tail_;
  joined.append(piece.substr(0, kLongestMarker - 1));
  markers_ |= MarkersIn(joined);
  tail_.append(piece.substr(piece.size() - std::min(piece.size(), kLongestMarker - 1)));
  if (tail_.size() > kLongestMarker - 1) tail_.erase(0, tail_.size() - (kLongestMarker - 1));
  if (!ended) return;
  Line(head_, markers_);
  head_.clear();
  tail_.clear();
  markers_ = 0;
}

void MemberReportParser::Charge(std::size_t entry_size) {
  table_bytes_ += entry_size + sizeof(std::string_view);
  if (table_bytes_ <= kMaxReportTables) return;
  throw TooLargeError("The member report of " + report_of_ + " lists more than a source file " +
                      "can hold: its tables pass " + std::to_string(kMaxReportTables >> 20) +
                      " MiB.");
}

void MemberReportParser::Add(Lines& table, std::string_view value) {
  std::string entry;
  entry.reserve(member_.size() + 1 + value.size());
  entry.append(member_).append("=").append(value);
  Charge(entry.size());
  table.Add(entry);
}

void MemberReportParser::Line(std::string_view head, unsigned markers) {
  if (markers & kMemberLine) {
    member_ = ValueAt(head, kMemberWidth);
    Charge(member_.size());
    tables_.names.Add(member_);
  }
  if (member_.empty()) return;
  if (markers & kTextLine) Add(tables_.texts, ValueAt(head, kTextWidth));
  if (markers & (kItalianType | kEnglishType)) Add(tables_.types, ValueAt(head, kTypeWidth));
  if (markers & (kItalianRecords | kEnglishRecords)) {
    const std::string_view records = ValueAt(head, kRecordsWidth);
    Add(tables_.records, AllDigits(records) ? records : std::string_view());
  }
  // A line with labels of both languages is read as the Italian host prints it.
  const bool day_first = (markers & kItalianDates) != 0;
  if (markers & (kItalianChanged | kEnglishChanged)) {
    Add(tables_.changed, ReportStamp(ValueAt(head, kStampWidth), day_first));
  }
  if (markers & (kItalianUpdated | kEnglishUpdated)) {
    Add(tables_.updated, ReportStamp(ValueAt(head, kStampWidth), day_first));
  }
}

FetchedReport FetchMemberReport(TAS400Connection& connection, std::string_view user,
                                const std::string& lib, const std::string& file) {
  connection.RemoteCommand("DSPFD FILE(" + lib + "/" + file + ") TYPE(*MBR) OUTPUT(*PRINT)");
  MemberReportParser parser(lib + "/" + file, connection.Profile.ccsid == kUtf8Ccsid
                                                  ? ReportColumns::kUtf8Characters
                                                  : ReportColumns::kBytes);
  FetchedReport fetched;
  fetched.failure = FetchSpooledReport(connection, user, "QPDSPFD", "QPRTJOB",
                                       [&](std::string_view bytes) { parser.Feed(bytes); });
  // What came before a failure is a part of the report, not the report.
  if (!fetched.failure) fetched.tables = parser.Finish();
  return fetched;
}

}  // namespace velmora
