// The record of what Get Files wrote and Put Files sent for the members of
// one source file, LIB/FILE: per member its local file, the host's moment and
// record count at the time, the digest and size of the local file, and the
// digest of its description file, member.TEXT. It
// lives in the member folder's state folder, .velmora/record, beside Git's
// kind of .git, and is what later tells which side changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_rules.h"

namespace velmora {

struct RecordEntry {
  std::string member;
  std::string local_file;    // the file name in the member folder
  std::string host_updated;  // the report's last source update, as MemberReport keeps it
  std::string host_records;  // the report's total number of records, digits; may be empty
  std::string sha256;        // of the local file as written or sent
  std::uint64_t size = 0;    // its bytes
  // Of member.TEXT as written or sent; empty when there was none; nothing
  // when not known (a record from before descriptions were recorded).
  std::optional<std::string> text_sha256{};

  bool operator==(const RecordEntry&) const = default;
};

// A record is at most this large: 32,767 members take about 5 MiB.
inline constexpr std::size_t kMaxRecordSize = std::size_t{16} << 20;

struct MemberRecord {
  std::string source_file;  // LIB/FILE, the host's source file that the entries are of
  std::vector<RecordEntry> entries;

  bool operator==(const MemberRecord&) const = default;
};

// The record's text: a first line naming its kind, version and source file,
// then one line per entry, its fields tab-separated in RecordEntry's order,
// each line ended by LF:
//
//   velmora-record 1 DEVLIB/QRPGLESRC
//   ORD001<TAB>ORD001.RPGLE<TAB>2026-03-14 10:15:20<TAB>64<TAB>9f86d08...<TAB>2210<TAB>a3f1c...
//
// An entry whose description digest is not known has no seventh field, as
// every line had before descriptions were recorded: such records still
// load.
// No field can hold a tab or a line end: member names and local file names
// follow the host's naming rule, moments and counts are digits.
std::string FormatRecord(const MemberRecord& record);

// The record in a record's text, or nothing when the text is not a record
// as FormatRecord writes it (damaged, cut short, of another program or
// version): the first line differs or names no valid LIB/FILE, a line has
// neither six nor seven fields, a member is
// not a valid member name, a local file name is empty, "." or "..", holds a
// path separator of either platform or a control character, a moment or a
// count is not in its form, a digest is not 64 lower-case hexadecimal
// digits (a description's may be empty), or a member is listed twice. A CR before a line's LF is
// taken as part of its end, as a checkout that turns line ends may leave it.
std::optional<MemberRecord> ParseRecord(std::string_view text);

// member_folder + .velmora + separator + record; member_folder ends with a
// separator.
std::string RecordPath(std::string_view member_folder);

struct LoadedRecord {
  // The entries; nothing when there is no record of the source file or it
  // cannot be used.
  std::optional<std::vector<RecordEntry>> entries;
  // There is a record file, but it cannot be read or is no record
  // (ParseRecord, or larger than kMaxRecordSize): the caller warns, and
  // goes on as without a record.
  bool unusable = false;
};

// The record of the member folder (with its trailing separator) for
// source_file (LIB/FILE). Never throws: a missing record, and one of
// another source file (letter case aside), is no record; an unreadable or
// damaged one is no record that is unusable.
LoadedRecord LoadRecord(const std::string& member_folder, std::string_view source_file);

// Writes the member folder's record, creating .velmora when missing; the old
// record is replaced only by a complete new one. Throws FileError.
void SaveRecord(const std::string& member_folder, const MemberRecord& record);

// The record after a run, in member name order: the entries the run wrote
// or sent, and those of kept that it did not touch. An entry of kept goes
// when written has one for its member (letter case aside) or for its local
// file (as rule compares file names): that file is now the written member's.
// A member written more than once (letter case aside) keeps its last entry.
std::vector<RecordEntry> MergedRecord(const std::vector<RecordEntry>& kept,
                                      const std::vector<RecordEntry>& written, FileNameRule rule);

}  // namespace velmora
