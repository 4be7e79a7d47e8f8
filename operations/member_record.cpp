// The record file: its text, read strictly and written whole.
#include "operations/member_record.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <unordered_set>

#include "operations/object_name.h"
#include "text/error.h"
#include "text/local_file.h"

namespace velmora {
namespace {

// The trailing blank is part of the prefix, so the LIB/FILE name begins directly after it on the
// first line.
constexpr std::string_view kKind = "velmora-record 1 ";
constexpr std::string_view kRecordName = "record";
// Lines without the description's digest, the seventh, are those of
// records written before it was kept.
constexpr std::size_t kFieldsWithoutText = 6;
constexpr std::size_t kFieldCount = 7;
// As many digits as the member report's 15-character record count column can hold.
constexpr std::size_t kMaxCountDigits = 15;
// The largest std::uint64_t has 20 digits, but 20 digits can still exceed it; from_chars catches
// that case.
constexpr std::size_t kMaxSizeDigits = 20;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsDigit);
}

// YYYY-MM-DD or YYYY-MM-DD HH:MM:SS, as the report's moments are kept, or
// empty.
bool IsMoment(std::string_view text) {
  // Only the positions a value actually has are compared. A 10-character date is checked against
  // "0000-00-00" alone, so "2026-03-14" passes and "2026-03-14T10:15:20" fails at the 'T'. Month
  // and day ranges are not checked.
  constexpr std::string_view kShape = "0000-00-00 00:00:00";
  if (!text.empty() && text.size() != 10 && text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (kShape[i] == '0' ? !IsDigit(text[i]) : text[i] != kShape[i]) return false;
  }
  return true;
}

bool IsDigest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return IsDigit(c) || (c >= 'a' && c <= 'f');
         });
}

bool IsLocalFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F;
  });
}

std::optional<RecordEntry> EntryOf(std::string_view line) {
  std::vector<std::string_view> fields;
  // When no tab is left, substr with npos - from takes the rest of the line. An empty line is one
  // empty field, and a trailing tab adds an empty last field.
  for (std::size_t from = 0;;) {
    const std::size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab - from));
    if (tab == std::string_view::npos) break;
    from = tab + 1;
  }
  if (fields.size() != kFieldCount && fields.size() != kFieldsWithoutText) return std::nullopt;
  const std::string_view size = fields[5];
  // A six-field line leaves text_sha256 as nullopt, "not known", which is kept apart from an empty
  // description digest.
  RecordEntry entry{std::string(fields[0]),
                    std::string(fields[1]),
                    std::string(fields[2]),
                    std::string(fields[3]),
                    std::string(fields[4]),
                    0,
                    std::nullopt};
  if (fields.size() == kFieldCount) {
    entry.text_sha256 = std::string(fields[6]);
    // An empty seventh field is allowed and means the member had no description.
    if (!entry.text_sha256->empty() && !IsDigest(*entry.text_sha256)) return std::nullopt;
  }
  // host_records may be empty, since AllDigits holds for no characters; size may not.
  if (!ObjectNameProblem("Member", entry.member).empty() || !IsLocalFileName(entry.local_file) ||
      !IsMoment(entry.host_updated) || entry.host_records.size() > kMaxCountDigits ||
      !AllDigits(entry.host_records) || !IsDigest(entry.sha256) || size.empty() ||
      size.size() > kMaxSizeDigits || !AllDigits(size)) {
    return std::nullopt;
  }
  // from_chars reports result_out_of_range for 20 digits above 18446744073709551615, and the line
  // is rejected.
  const auto [end, failure] = std::from_chars(size.data(), size.data() + size.size(), entry.size);
  if (failure != std::errc() || end != size.data() + size.size()) return std::nullopt;
  return entry;
}

// Member names are ASCII (ObjectNameProblem); the host names them in
// capitals whatever the case they were given in.
std::string MemberKey(std::string_view member) {
  // Both duplicate detection in ParseRecord and matching in MergedRecord go by this key, so
  // "ord001" and "ORD001" are one member.
  std::string key(member);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

// LIB/FILE, each a name of the host's naming rule.
bool IsSourceFile(std::string_view text) {
  // Only the first slash splits, so "A/B/C" hands "B/C" to the File check.
  const std::size_t slash = text.find('/');
  return slash != std::string_view::npos &&
         ObjectNameProblem("Library", text.substr(0, slash)).empty() &&
         ObjectNameProblem("File", text.substr(slash + 1)).empty();
}

}  // namespace

// Nothing is validated here; the text parses back only when the entry's fields already keep
// ParseRecord's rules.
std::string FormatRecord(const MemberRecord& record) {
  std::string text(kKind);
  text += record.source_file;
  text += '\n';
  for (const RecordEntry& entry : record.entries) {
    for (const std::string* field : {&entry.member, &entry.local_file, &entry.host_updated,
                                     &entry.host_records, &entry.sha256}) {
      text += *field;
      text += '\t';
    }
    text += std::to_string(entry.size);
    // A known but empty digest still writes the tab, so it comes back as seven fields with an
    // empty last one rather than as nullopt.
    if (entry.text_sha256) {
      text += '\t';
      text += *entry.text_sha256;
    }
    text += '\n';
  }
  return text;
}

std::optional<MemberRecord> ParseRecord(std::string_view text) {
  MemberRecord record;
  std::set<std::string> members;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Every line, the last one too, must end in LF, so a file without its final line end is taken
    // as cut short.
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      if (!line.starts_with(kKind) || !IsSourceFile(line.substr(kKind.size()))) return std::nullopt;
      record.source_file = line.substr(kKind.size());
      first = false;
      continue;
    }
    std::optional<RecordEntry> entry = EntryOf(line);
    // A member repeated in any letter case makes the whole record unparseable, not just that line.
    if (!entry || !members.insert(MemberKey(entry->member)).second) return std::nullopt;
    record.entries.push_back(std::move(*entry));
  }
  // Empty text has no first line and so is no record.
  if (first) return std::nullopt;
  return record;
}

std::string RecordPath(std::string_view member_folder) {
  std::string path(member_folder);
  path.append(kStateFolder).push_back(kPathSeparator);
  path.append(kRecordName);
  return path;
}

LoadedRecord LoadRecord(const std::string& member_folder, std::string_view source_file) {
  const std::string path = RecordPath(member_folder);
  // A missing file is neither entries nor unusable; a damaged one is unusable.
  if (!FileExists(path)) return {};
  try {
    const std::optional<MemoryStream> bytes = ReadWholeFileUpTo(path, kMaxRecordSize);
    if (!bytes) return {std::nullopt, true};
    std::optional<MemberRecord> record = ParseRecord(StreamToText(*bytes));
    if (!record) return {std::nullopt, true};
    // A record of another source file is reported as no record rather than as unusable.
    if (MemberKey(record->source_file) != MemberKey(source_file)) return {};
    return {std::move(record->entries), false};
  } catch (const FileError&) {
    return {std::nullopt, true};
  }
}

void SaveRecord(const std::string& member_folder, const MemberRecord& record) {
  std::string state_folder = member_folder;
  state_folder.append(kStateFolder);
  // The state folder must exist before a replacing file can be opened inside it.
  CreateFolder(state_folder);
  ReplacingFile file(RecordPath(member_folder));
  file.Write(FormatRecord(record));
  // Commit is reached only after Write has returned.
  file.Commit();
}

std::vector<RecordEntry> MergedRecord(const std::vector<RecordEntry>& kept,
                                      const std::vector<RecordEntry>& written, FileNameRule rule) {
  std::unordered_set<std::string> members;
  std::unordered_set<std::string> files;
  std::vector<std::pair<std::string, const RecordEntry*>> by_member;
  // A member the run wrote twice (a name fetched in two letter cases) is
  // as its last write left it; a record never lists a member twice.
  for (auto entry = written.rbegin(); entry != written.rend(); ++entry) {
    files.insert(FileNameKey(entry->local_file, rule));
    std::string member = MemberKey(entry->member);
    if (members.insert(member).second) by_member.emplace_back(std::move(member), &*entry);
  }
  for (const RecordEntry& entry : kept) {
    // A kept entry drops when its member or its local file was written. For example, a kept ORD002
    // at ORD001.RPGLE drops when ORD001 was written to that file.
    if (members.contains(MemberKey(entry.member)) ||
        files.contains(FileNameKey(entry.local_file, rule))) {
      continue;
    }
    by_member.emplace_back(MemberKey(entry.member), &entry);
  }
  // The sort goes by the upper-cased key, so "abc" sorts before "ABD" even though 'a' sorts after
  // 'B'. Written keys and kept keys never coincide, so stability only matters for kept entries
  // that share a key.
  std::stable_sort(by_member.begin(), by_member.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<RecordEntry> merged;
  merged.reserve(by_member.size());
  // The entries are copied out; the pointers referred into kept and written.
  for (const auto& [key, entry] : by_member) merged.push_back(*entry);
  return merged;
}

}  // namespace velmora
