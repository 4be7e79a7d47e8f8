// The states of a member folder's members: the pure decision for one
// member, and the matching of report members, record entries and local files
// that gives each member its sides.
#include "operations/member_state.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "operations/put_files.h"
#include "text/local_file.h"

namespace velmora {
namespace {

// Member names are ASCII (the host's naming rule); the host keeps them in
// capitals whatever the case a local file name gives.
std::string MemberKey(std::string_view member) {
  std::string key(member);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

constexpr std::string_view kDescriptionSuffix = ".TEXT";

// The member whose description name would be, or nothing.
std::optional<std::string> DescribedMember(std::string_view name) {
  if (name.size() <= kDescriptionSuffix.size() || !name.ends_with(kDescriptionSuffix)) {
    return std::nullopt;
  }
  return std::string(name.substr(0, name.size() - kDescriptionSuffix.size()));
}

// The local files of the folder as a rule tells them apart, and which of
// them a member has claimed.
class LocalFiles {
 public:
  LocalFiles(const std::vector<std::string>& names, FileNameRule rule) : rule_(rule) {
    for (const std::string& name : names) {
      by_key_.emplace(FileNameKey(name, rule), name);
      // member.TEXT is the member's description, not its source.
      if (DescribedMember(name) != MemberNameOf(name)) {
        by_member_[MemberKey(MemberNameOf(name))].push_back(name);
      }
    }
    for (auto& [member, member_names] : by_member_) {
      std::sort(member_names.begin(), member_names.end());
    }
  }

  // The file called name, when there is one and nobody has claimed it.
  std::optional<std::string> Claim(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const auto found = by_key_.find(FileNameKey(name, rule_));
    if (found == by_key_.end() || claimed_.contains(found->first)) return std::nullopt;
    claimed_.insert(found->first);
    return found->second;
  }

  // The first unclaimed file, in name order, whose member name is member.
  std::optional<std::string> ClaimByMember(std::string_view member) {
    const auto found = by_member_.find(MemberKey(member));
    if (found == by_member_.end()) return std::nullopt;
    for (const std::string& name : found->second) {
      if (std::optional<std::string> claimed = Claim(name)) return claimed;
    }
    return std::nullopt;
  }

  std::vector<std::string> Unclaimed() const {
    std::vector<std::string> names;
    for (const auto& [key, name] : by_key_) {
      if (!claimed_.contains(key)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Key(std::string_view name) const { return FileNameKey(name, rule_); }

 private:
  FileNameRule rule_;
  std::unordered_map<std::string, std::string> by_key_;
  std::unordered_map<std::string, std::vector<std::string>> by_member_;
  std::unordered_set<std::string> claimed_;
};

}  // namespace

std::string_view StateWord(MemberState state) {
  switch (state) {
    case MemberState::kSame:
      return "uguale";
    case MemberState::kChangedOnHost:
      return "modificato sull'host";
    case MemberState::kChangedLocally:
      return "modificato in locale";
    case MemberState::kChangedOnBoth:
      return "modificato su entrambi";
    case MemberState::kOnlyOnHost:
      return "solo sull'host";
    case MemberState::kOnlyLocal:
      return "solo in locale";
    case MemberState::kUnknown:
      break;
  }
  return "sconosciuto";
}

std::optional<MemberState> StateOf(bool have_report, const std::optional<HostFacts>& host,
                                   const RecordEntry* record,
                                   const std::optional<FileDigest>& local) {
  if (!have_report) {
    if (!local) return std::nullopt;
    return MemberState::kUnknown;
  }
  if (!host) {
    if (!local) return std::nullopt;
    return MemberState::kOnlyLocal;
  }
  if (!local) return MemberState::kOnlyOnHost;
  if (record == nullptr) return MemberState::kUnknown;
  const bool host_changed = host->updated.empty() || host->updated != record->host_updated ||
                            host->records != record->host_records;
  const bool local_changed = local->sha256 != record->sha256 || local->size != record->size;
  if (host_changed && local_changed) return MemberState::kChangedOnBoth;
  if (host_changed) return MemberState::kChangedOnHost;
  if (local_changed) return MemberState::kChangedLocally;
  return MemberState::kSame;
}

std::vector<MemberStatus> FolderStates(
    const std::optional<std::vector<HostMember>>& report,
    const std::optional<std::vector<RecordEntry>>& record,
    const std::vector<std::string>& local_files, FileNameRule rule,
    const std::function<std::vector<FileDigest>(const std::vector<std::string>& names)>& digests_of,
    const std::function<bool(std::string_view member)>& wanted) {
  std::unordered_map<std::string, const RecordEntry*> entries;
  if (record) {
    for (const RecordEntry& entry : *record) entries.emplace(MemberKey(entry.member), &entry);
  }
  const auto entry_of = [&](std::string_view member) -> const RecordEntry* {
    const auto found = entries.find(MemberKey(member));
    return found == entries.end() ? nullptr : found->second;
  };
  LocalFiles files(local_files, rule);
  const std::vector<HostMember> no_members;
  const std::vector<HostMember>& members = report ? *report : no_members;

  // Each member's file: its record's, else Get Files' name, and only then,
  // for those still without one, a file of its member name.
  std::vector<std::optional<std::string>> claimed(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    const RecordEntry* entry = entry_of(members[i].name);
    if (entry != nullptr) claimed[i] = files.Claim(entry->local_file);
    if (!claimed[i]) claimed[i] = files.Claim(members[i].file);
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!claimed[i]) claimed[i] = files.ClaimByMember(members[i].name);
  }

  // The wanted members with the record entry of their file, and the files
  // whose content tells their state, read all at once.
  struct Sides {
    std::size_t member;
    const RecordEntry* entry;
  };
  std::vector<Sides> sides;
  std::vector<std::string> compared;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (wanted && !wanted(members[i].name)) continue;
    const RecordEntry* entry = entry_of(members[i].name);
    if (entry != nullptr &&
        (!claimed[i] || files.Key(entry->local_file) != files.Key(*claimed[i]))) {
      entry = nullptr;
    }
    if (entry != nullptr) compared.push_back(*claimed[i]);
    sides.push_back({i, entry});
  }
  const std::vector<FileDigest> digests =
      compared.empty() ? std::vector<FileDigest>{} : digests_of(compared);

  std::vector<MemberStatus> states;
  std::unordered_map<std::string, const HostMember*> report_members;
  for (const HostMember& member : members) report_members.emplace(MemberKey(member.name), &member);
  std::size_t next_digest = 0;
  for (const auto& [i, entry] : sides) {
    const HostMember& member = members[i];
    std::optional<FileDigest> local;
    if (claimed[i]) local = entry != nullptr ? digests.at(next_digest++) : FileDigest{};
    states.push_back({*StateOf(true, member.facts, entry, local), member.name,
                      claimed[i].value_or(std::string()), member.facts.updated});
  }

  // The files no member of the report claims, each with its member: the
  // one its record entry names (a source, then, never a description), else
  // its member name. A file of a member that the report lists, beside the
  // one the member claimed, has no record of its own: it is unknown, not
  // local only.
  struct LeftFile {
    std::string name;
    std::string member;
    bool recorded = false;
  };
  std::vector<LeftFile> left;
  std::multiset<std::string> left_members;
  std::unordered_map<std::string, const RecordEntry*> entry_of_file;
  if (record) {
    for (const RecordEntry& entry : *record) entry_of_file[files.Key(entry.local_file)] = &entry;
  }
  for (const std::string& name : files.Unclaimed()) {
    const auto found = entry_of_file.find(files.Key(name));
    const RecordEntry* named = found == entry_of_file.end() ? nullptr : found->second;
    left.push_back({name, named != nullptr ? named->member : MemberNameOf(name), named != nullptr});
    left_members.insert(MemberKey(left.back().member));
  }
  for (const LeftFile& file : left) {
    const std::string member = MemberKey(file.member);
    const bool description = !file.recorded && DescribedMember(file.name) == file.member &&
                             (report_members.contains(member) || left_members.count(member) > 1);
    if (description) continue;
    const auto listed = report_members.find(member);
    if (listed == report_members.end()) {
      states.push_back({*StateOf(report.has_value(), std::nullopt, nullptr, FileDigest{}),
                        file.member, file.name, std::string()});
      continue;
    }
    const HostMember& host = *listed->second;
    states.push_back({*StateOf(true, host.facts, nullptr, FileDigest{}), host.name, file.name,
                      host.facts.updated});
  }
  return states;
}

bool IsDescriptionName(std::string_view name, FileNameRule rule) {
  return FileNameKey(name, rule) ==
         FileNameKey(MemberNameOf(name) + std::string(kDescriptionSuffix), rule);
}

std::optional<std::string> DescribedSourceBeside(std::string_view name,
                                                 const std::vector<std::string>& folder_files,
                                                 FileNameRule rule) {
  if (!IsDescriptionName(name, rule)) return std::nullopt;
  const std::string member = MemberNameOf(name);
  const std::string key = FileNameKey(name, rule);
  std::optional<std::string> source;
  for (const std::string& other : folder_files) {
    if (FileNameKey(other, rule) == key || MemberKey(MemberNameOf(other)) != MemberKey(member)) {
      continue;
    }
    if (!source || other < *source) source = other;
  }
  return source;
}

std::vector<FileDigest> DigestsInFolder(const std::string& member_folder,
                                        const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& name : names) paths.push_back(member_folder + name);
  return DigestsOfFiles(paths);
}

GetAction GetActionFor(std::optional<MemberState> state, const SyncOptions& options) {
  if (!state) return GetAction::kFetch;
  switch (*state) {
    case MemberState::kSame:
      return options.changed_only ? GetAction::kUpToDate : GetAction::kFetch;
    case MemberState::kChangedLocally:
    case MemberState::kChangedOnBoth:
      return options.overwrite ? GetAction::kFetch : GetAction::kKeepLocalEdit;
    case MemberState::kUnknown:
    case MemberState::kOnlyLocal:
      return options.overwrite ? GetAction::kFetch : GetAction::kFetchAndCompare;
    case MemberState::kChangedOnHost:
    case MemberState::kOnlyOnHost:
      break;
  }
  return GetAction::kFetch;
}

DescriptionAction DescriptionActionFor(const std::optional<std::string>& local,
                                       const std::optional<std::string>& recorded,
                                       const std::string& fetched, bool overwrite) {
  if (overwrite || !local || *local == fetched) return DescriptionAction::kWrite;
  if (!recorded) return DescriptionAction::kKeepUnrecorded;
  return *local == *recorded ? DescriptionAction::kWrite : DescriptionAction::kKeepEdit;
}

PutAction PutActionFor(MemberState state, const SyncOptions& options) {
  switch (state) {
    case MemberState::kChangedOnHost:
      if (!options.overwrite) return PutAction::kKeepHostChange;
      return options.changed_only ? PutAction::kUnchanged : PutAction::kSend;
    case MemberState::kChangedOnBoth:
      return options.overwrite ? PutAction::kSend : PutAction::kKeepHostChange;
    case MemberState::kChangedLocally:
    case MemberState::kOnlyLocal:
    case MemberState::kOnlyOnHost:
      return PutAction::kSend;
    case MemberState::kSame:
    case MemberState::kUnknown:
      break;
  }
  return options.changed_only ? PutAction::kUnchanged : PutAction::kSend;
}

std::vector<std::string> SourceFileNames(const std::string& member_folder) {
  // A folder inside the state folder holds no sources; elsewhere a name
  // alone tells a work file.
  if (IsVelmoraWorkFile(member_folder)) return {};
  std::vector<std::string> names = RegularFileNames(member_folder);
  std::erase_if(names, [](const std::string& name) {
    return name.starts_with('.') || IsVelmoraWorkFile(name);
  });
  return names;
}

}  // namespace velmora
