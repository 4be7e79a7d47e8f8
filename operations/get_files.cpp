// Get Files.
#include "operations/get_files.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "operations/character_warnings.h"
#include "operations/connection_pool.h"
#include "operations/dated_member.h"
#include "operations/dates_companion.h"
#include "operations/member_file.h"
#include "operations/member_list.h"
#include "operations/member_record.h"
#include "operations/member_report.h"
#include "operations/object_name.h"
#include "text/lines.h"
#include "text/lines_index.h"
#include "text/local_file.h"
#include "text/sha256.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// Why name cannot stand in a local file name inside the member folder; empty
// when it can. The names an IBM i host allows never hold any of these.
std::string_view UnsafeReason(std::string_view name) {
  if (name == "." || name == "..") return "cannot be \".\" or \"..\"";
  for (char c : name) {
    if (c == '/' || c == '\\') return "cannot hold a path separator";
    if (c == ':') return "cannot hold a drive colon";
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7F')
      return "cannot hold a control character";
  }
  return {};
}

void RefuseUnsafeMember(const std::string& member) {
  std::string_view reason = UnsafeReason(member);
  if (reason.empty()) return;
  throw UnsafeNameError("Member name \"" + member + "\" refused: a local file name " +
                        std::string(reason) + ".");
}

void RefuseUnsafeType(const std::string& member, const std::string& type) {
  std::string_view reason = UnsafeReason(type);
  if (reason.empty()) return;
  throw UnsafeNameError("Source type \"" + type + "\" of member " + member +
                        " refused: a file extension " + std::string(reason) + ".");
}

// The value of member's first entry in table, empty when there is none.
std::string FirstValue(const Lines& table, const LinesIndex& index, const std::string& member) {
  const int entry = index.Find(member);
  return entry == -1 ? std::string() : table.ValueFromIndex(entry);
}

}  // namespace

std::vector<std::string> MembersToFetch(const std::vector<std::string>& member_lines,
                                        const Lines& member_names, std::string_view report_of) {
  std::vector<std::string> members;
  for (const std::string& line : member_lines) {
    const std::string_view member = Trim(line);
    // A blank line once went to the host as LIB/FILE. and ended the list
    // with its refusal; it names no member.
    if (member.empty()) continue;
    if (!SameTextIgnoringCase(member, kAllMembers)) {
      members.emplace_back(member);
      continue;
    }
    const std::size_t before = members.size();
    for (int i = 0; i < member_names.Count(); ++i) {
      if (!member_names.Get(i).empty()) members.emplace_back(member_names.Get(i));
    }
    if (members.size() == before) {
      throw Error("No members to fetch for *ALL: the member report of " + std::string(report_of) +
                  " lists none.");
    }
  }
  return members;
}

std::string MemberFolder(const std::string& work_folder, const std::string& lib,
                         const std::string& file) {
  return work_folder + lib + kPathSeparator + file + kPathSeparator;
}

std::string MemberFileName(const std::string& member, const std::string& type) {
  RefuseUnsafeMember(member);
  RefuseUnsafeType(member, type);
  return type.empty() ? member : member + "." + type;
}

MemberFilesPlan PlanMemberFiles(const std::vector<std::string>& members, const Lines& member_names,
                                const Lines& member_types, const Lines& member_texts,
                                FileNameRule rule) {
  MemberFilesPlan plan;
  const LinesIndex names(member_names, LinesIndex::Key::kWholeLine);
  const LinesIndex types(member_types, LinesIndex::Key::kName);
  const LinesIndex texts(member_texts, LinesIndex::Key::kName);
  // Each file name the run writes, by its key under rule, and its member.
  std::unordered_map<std::string, std::string> claimed;
  for (const std::string& member : members) {
    MemberFiles& files = plan.members.emplace_back();
    files.member = member;
    files.listed = names.Find(member) != -1;
    const std::string type = files.listed ? FirstValue(member_types, types, member) : std::string();
    std::string source;
    try {
      source = MemberFileName(member, type);
    } catch (const UnsafeNameError& error) {
      files.refusal = error.what();
      continue;
    }
    auto warn = [&](ProgressStep step, const std::string& file, const std::string& other = {}) {
      plan.warnings.push_back({.step = step, .subject = member, .file = file, .other = other});
    };
    if (rule == FileNameRule::kWindows && IsWindowsDeviceName(source)) {
      warn(ProgressStep::kDeviceName, source);
      continue;
    }
    const auto [owner, source_free] = claimed.try_emplace(FileNameKey(source, rule), member);
    if (!source_free) {
      warn(ProgressStep::kFileTaken, source, owner->second);
      continue;
    }
    files.source = source;
    if (type.empty() && member.find('.') != std::string::npos) {
      warn(ProgressStep::kDottedName, {});
    }
    const int text = files.listed ? texts.Find(member) : -1;
    if (text == -1) continue;
    const std::string description = member + ".TEXT";
    const auto [holder, description_free] =
        claimed.try_emplace(FileNameKey(description, rule), member);
    if (!description_free) {
      warn(ProgressStep::kDescriptionNotWritten, description, holder->second);
      continue;
    }
    files.description = description;
    files.text = member_texts.ValueFromIndex(text);
  }
  return plan;
}

namespace {

struct MemberFolders {
  std::string lib;   // work folder + LIB
  std::string file;  // lib + separator + FILE
  std::string path;  // file + separator
};

// How the members of a run are fetched: with the source file's shape, with
// their source dates.
struct FetchWay {
  std::optional<SourceShape> dates{};
  bool report_failed = false;
  bool overwrite = false;  // local descriptions replaced whatever the record says
};

// What a member of the list comes to, decided before anything is fetched:
// its action, the host's facts that its record entry keeps, and the
// record's digest of its description (nothing when it has none).
struct MemberSync {
  GetAction action = GetAction::kFetch;
  HostFacts facts;
  std::optional<std::string> recorded_text;
};

// What FetchMember did with a member.
struct Fetched {
  bool written = false;  // its file replaced (a compared one may be kept)
  RecordEntry entry;     // when written
};

// The record's digest of a member's description when Get Files leaves the
// description file at text_path as it is: what the record knew of it, else
// none when there is no such file, else not known.
std::optional<std::string> KeptDescriptionDigest(const std::string& text_path,
                                                 const MemberSync& sync) {
  if (sync.recorded_text) return sync.recorded_text;
  if (!FileExists(text_path)) return std::string();
  return std::nullopt;
}

// Writes the member's description as the report gives it, unless the local
// file holds another that the user may have written (DescriptionActionFor):
// that one stays, warned of. The digest of the file written; nothing when
// it was kept.
std::optional<std::string> WriteDescription(const std::string& folder, const MemberFiles& plan,
                                            const MemberSync& sync, const FetchWay& way,
                                            const ProgressSink& progress) {
  const std::string path = folder + plan.description;
  Lines description;
  description.Add(plan.text);
  const std::string fetched = Sha256Hex(description.GetText());
  std::optional<std::string> local;
  if (FileExists(path)) local = DigestOfFile(path).sha256;
  switch (DescriptionActionFor(local, sync.recorded_text, fetched, way.overwrite)) {
    case DescriptionAction::kWrite:
      description.SaveToFile(path);
      return fetched;
    case DescriptionAction::kKeepEdit:
      Report(progress, {.step = ProgressStep::kDescriptionEditKept,
                        .subject = plan.member,
                        .file = plan.description});
      return std::nullopt;
    case DescriptionAction::kKeepUnrecorded:
      break;
  }
  Report(progress, {.step = ProgressStep::kDescriptionFileKept,
                    .subject = plan.member,
                    .file = plan.description});
  return std::nullopt;
}

// One member of the list, the index-th of count: fetched into its file (and
// with dates its companion), then its .TEXT written; files hears of each
// local file written, and fetched of the member once its source file is
// replaced. A member to compare replaces its local file only when it is the
// same as the local one.
void FetchMember(TAS400Connection& connection, const std::string& lib, const std::string& file,
                 const MemberFolders& folders, const MemberFiles& plan, const MemberSync& sync,
                 const FetchWay& way, std::size_t index, std::size_t count,
                 const ProgressSink& progress, std::vector<std::string>& files, Fetched& fetched) {
  TransferProgress received(progress, {ProgressStep::kReceiving, plan.member, index, count});
  const std::string path = folders.path + plan.source;
  const std::vector<std::string> member_folders{folders.lib, folders.file};
  ReplaceCheck replace;
  if (sync.action == GetAction::kFetchAndCompare) {
    replace = [&](const FileDigest& fetched) {
      const FileDigest local = DigestOfFile(path);
      return local.sha256 == fetched.sha256 && local.size == fetched.size;
    };
  }
  // The record entry is made as soon as the source file is replaced, so
  // that a failure of what follows (the companion, the description) still
  // leaves it telling what is on disk.
  const SourceWritten record = [&](const FileDigest& digest) {
    fetched = {true,
               {plan.member, plan.source, sync.facts.updated, sync.facts.records, digest.sha256,
                digest.size, KeptDescriptionDigest(folders.path + plan.member + ".TEXT", sync)}};
  };
  const DownloadedMember downloaded =
      way.dates ? DownloadDatedMember(connection, lib, file, plan.member, *way.dates,
                                      member_folders, path, received, replace, record)
                : DownloadMember(connection, lib, file, plan.member, member_folders, path, received,
                                 replace, record);
  if (!downloaded.written) {
    Report(progress,
           {.step = ProgressStep::kLocalFileKept, .subject = plan.member, .file = plan.source});
    return;
  }
  files.push_back(path);
  Report(progress, {ProgressStep::kWritten, files.back()});
  if (way.dates) {
    files.push_back(CompanionPath(path));
    Report(progress, {ProgressStep::kWritten, files.back()});
  }
  WarnOfSubstitutes(progress, plan.member, downloaded.substituted_lines);
  if (!plan.description.empty()) {
    if (const std::optional<std::string> written =
            WriteDescription(folders.path, plan, sync, way, progress)) {
      fetched.entry.text_sha256 = written;
      files.push_back(folders.path + plan.description);
      Report(progress, {ProgressStep::kWritten, files.back()});
    }
  } else if (!plan.listed && !way.report_failed) {
    Report(progress, {ProgressStep::kNotInReport, plan.member, index, count});
  }
}

// The members of the list handed out to login.connections connections, each
// fetching its own; a member whose files the plan does not write, or that is
// not to be fetched, is passed over. Its files join result in list order once
// it is wholly done, and its record entry joins written.
void FetchMembers(Run& caller, const ConnectionProfile& login, const std::string& lib,
                  const std::string& file, const MemberFolders& folders,
                  const MemberFilesPlan& plan, const std::vector<MemberSync>& syncs,
                  const FetchWay& way, const ProgressSink& progress, GetFilesResult& result,
                  std::vector<RecordEntry>& written) {
  const std::size_t count = plan.members.size();
  std::vector<std::vector<std::string>> files(count);
  std::vector<Fetched> fetched(count);
  SpreadRun spread;
  spread.items = count;
  spread.work = [&](TAS400Connection& on, std::size_t item, const ProgressSink& events) {
    FetchMember(on, lib, file, folders, plan.members[item], syncs[item], way, item + 1, count,
                events, files[item], fetched[item]);
  };
  spread.skip = [&](std::size_t item) {
    return plan.members[item].source.empty() || syncs[item].action == GetAction::kKeepLocalEdit ||
           syncs[item].action == GetAction::kUpToDate;
  };
  spread.label = [&](std::size_t item) { return plan.members[item].member; };
  spread.connect_limit = kConnectLimit;
  // The members written before a failure are in the record all the same.
  const auto record_fetched = [&] {
    for (const Fetched& member : fetched) {
      if (member.written) written.push_back(member.entry);
    }
  };
  std::vector<std::size_t> done;
  try {
    done = SpreadOverConnections(caller, login, spread, progress);
  } catch (...) {
    record_fetched();
    throw;
  }
  record_fetched();
  for (std::size_t item : done) {
    if (!fetched[item].written) {
      ++result.skipped_count;
      continue;
    }
    result.files.insert(result.files.end(), files[item].begin(), files[item].end());
    ++result.member_count;
  }
}

// What each member of the plan comes to: its state for the local file it
// would replace, from the report, the record and the local files, and so its
// action; a member kept is warned of.
std::vector<MemberSync> SyncOfMembers(const MemberFilesPlan& plan, const FetchedReport& report,
                                      const LoadedRecord& record, const std::string& folder,
                                      const SyncOptions& options, const ProgressSink& progress) {
  std::unordered_set<std::string> wanted;
  for (const MemberFiles& member : plan.members) {
    wanted.insert(FileNameKey(member.member, FileNameRule::kWindows));
  }
  std::optional<std::vector<HostMember>> members;
  if (!report.failure) members = HostMembersOf(MemberList(report.tables));
  // The folder is listed once: whether a member's file is there is a look
  // in the listing, not a look at the disk for each member.
  const std::vector<std::string> local_files = SourceFileNames(folder);
  std::unordered_set<std::string> local_keys;
  for (const std::string& name : local_files)
    local_keys.insert(FileNameKey(name, kPlatformFileNames));
  const std::vector<MemberStatus> states = FolderStates(
      members, record.entries, local_files, kPlatformFileNames,
      [&](const std::vector<std::string>& names) { return DigestsInFolder(folder, names); },
      [&](std::string_view member) {
        return wanted.contains(FileNameKey(member, FileNameRule::kWindows));
      });
  std::unordered_map<std::string, const MemberStatus*> state_of;
  for (const MemberStatus& status : states) {
    state_of.emplace(FileNameKey(status.member, FileNameRule::kWindows), &status);
  }
  std::unordered_map<std::string, HostFacts> facts_of;
  if (members) {
    for (const HostMember& member : *members) {
      facts_of.emplace(FileNameKey(member.name, FileNameRule::kWindows), member.facts);
    }
  }
  // A member's description is member.TEXT whatever the name of its source
  // file, so the member's entry tells of it.
  std::unordered_map<std::string, std::optional<std::string>> text_of;
  if (record.entries) {
    for (const RecordEntry& entry : *record.entries) {
      text_of.emplace(FileNameKey(entry.member, FileNameRule::kWindows), entry.text_sha256);
    }
  }
  std::vector<MemberSync> syncs;
  for (const MemberFiles& member : plan.members) {
    MemberSync sync;
    const std::string key = FileNameKey(member.member, FileNameRule::kWindows);
    if (const auto facts = facts_of.find(key); facts != facts_of.end()) sync.facts = facts->second;
    if (const auto text = text_of.find(key); text != text_of.end()) {
      sync.recorded_text = text->second;
    }
    if (!member.source.empty()) {
      // The state that counts is the one of the file this member would
      // replace: another local file of the member is not at stake.
      std::optional<MemberState> state;
      if (local_keys.contains(FileNameKey(member.source, kPlatformFileNames))) {
        const auto found = state_of.find(key);
        const bool same_file =
            found != state_of.end() && FileNameKey(found->second->local_file, kPlatformFileNames) ==
                                           FileNameKey(member.source, kPlatformFileNames);
        state = same_file ? found->second->state : MemberState::kUnknown;
      } else if (const auto found = state_of.find(key);
                 found != state_of.end() && found->second->state == MemberState::kSame) {
        state = MemberState::kSame;
      }
      sync.action = GetActionFor(state, options);
      if (sync.action == GetAction::kKeepLocalEdit) {
        Report(progress, {.step = ProgressStep::kLocalEditKept,
                          .subject = member.member,
                          .file = member.source,
                          .other = std::string(StateWord(*state))});
      }
    }
    syncs.push_back(std::move(sync));
  }
  return syncs;
}

}  // namespace

GetFilesResult GetFiles(Run& run, const ConnectionProfile& login, const std::string& work_folder,
                        const std::string& lib, const std::string& file,
                        const std::vector<std::string>& member_lines, const SyncOptions& options,
                        const ProgressSink& progress) {
  // The user as the AS400 tab held it when the operation began: the window
  // takes no input while an operation runs, so it is still the field's text.
  const FetchedReport report = ConnectAndFetchReport(run, login, lib, file, progress);
  if (report.failure) Report(progress, {ProgressStep::kReportUnavailable, *report.failure});
  const std::vector<std::string> members =
      MembersToFetch(member_lines, report.tables.names, lib + "/" + file);
  const MemberFilesPlan plan = PlanMemberFiles(members, report.tables.names, report.tables.types,
                                               report.tables.texts, kPlatformFileNames);
  for (const Progress& warning : plan.warnings) Report(progress, warning);

  const std::string lib_folder = work_folder + lib;
  const std::string file_folder = lib_folder + kPathSeparator + file;
  const MemberFolders folders{lib_folder, file_folder, MemberFolder(work_folder, lib, file)};
  GetFilesResult result;
  result.folder = folders.path;
  // Every local file name is decided before the first member is fetched: a
  // refused one ends the run before anything is fetched.
  for (const MemberFiles& member : plan.members) {
    if (!member.refusal.empty()) throw UnsafeNameError(member.refusal);
  }
  const std::string source_file = lib + "/" + file;
  const LoadedRecord record = LoadRecord(folders.path, source_file);
  if (record.unusable) Report(progress, {ProgressStep::kRecordUnusable, RecordPath(folders.path)});
  std::vector<MemberSync> syncs =
      SyncOfMembers(plan, report, record, folders.path, options, progress);
  FetchWay way{.report_failed = report.failure.has_value(), .overwrite = options.overwrite};
  if (login.source_dates) {
    // With dates each member's name goes into SQL and a CL command.
    for (const MemberFiles& member : plan.members) {
      if (!member.source.empty()) RequireObjectName("Member", member.member);
    }
    // Once for the run: every member of the file has the file's shape.
    SourceShapeLookup lookup = LookUpSourceShape(run.Connection(), lib, file);
    way.dates = lookup.shape;
    if (!way.dates) Report(progress, {ProgressStep::kSourceDatesUnavailable, lookup.problem});
  }
  if (way.dates) {
    // A member up to date but fetched without its dates has none to send
    // back: Put Files would then date every line today.
    for (std::size_t i = 0; i < plan.members.size(); ++i) {
      if (syncs[i].action == GetAction::kUpToDate &&
          !FileExists(CompanionPath(folders.path + plan.members[i].source))) {
        syncs[i].action = GetAction::kFetch;
      }
    }
  }
  for (std::size_t i = 0; i < plan.members.size(); ++i) {
    if (plan.members[i].source.empty() || syncs[i].action == GetAction::kKeepLocalEdit) {
      ++result.skipped_count;
    } else if (syncs[i].action == GetAction::kUpToDate) {
      ++result.up_to_date_count;
    }
  }
  std::vector<RecordEntry> written;
  const auto save_record = [&] {
    if (written.empty()) return;
    try {
      SaveRecord(folders.path,
                 {source_file, MergedRecord(record.entries.value_or(std::vector<RecordEntry>{}),
                                            written, kPlatformFileNames)});
    } catch (const FileError& error) {
      Report(progress, {.step = ProgressStep::kRecordNotSaved,
                        .subject = RecordPath(folders.path),
                        .other = error.what()});
    }
  };
  try {
    FetchMembers(run, login, lib, file, folders, plan, syncs, way, progress, result, written);
  } catch (...) {
    save_record();
    throw;
  }
  save_record();
  return result;
}

}  // namespace velmora
