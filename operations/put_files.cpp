// Put Files.
#include "operations/put_files.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "host/host_error.h"
#include "host/reply.h"
#include "operations/character_warnings.h"
#include "operations/connection_pool.h"
#include "operations/dated_member.h"
#include "operations/dated_plan.h"
#include "operations/dates_companion.h"
#include "operations/member_list.h"
#include "operations/member_record.h"
#include "operations/member_report.h"
#include "operations/object_name.h"
#include "text/character_check.h"
#include "text/error.h"
#include "text/lines.h"
#include "text/local_file.h"
#include "text/sha256.h"
#include "text/text_rules.h"

namespace velmora {

std::string MemberNameOf(std::string_view name) {
  return std::string(name.substr(0, name.size() - ExtensionOf(name).size()));
}

std::string SourceTypeOf(std::string_view name) {
  std::string_view extension = ExtensionOf(name);
  return extension.empty() ? std::string() : std::string(extension.substr(1));
}

SourceMember SourceMemberOf(std::string_view name) {
  SourceMember source{MemberNameOf(name), SourceTypeOf(name)};
  RequireObjectName("Member", source.member);
  if (!source.type.empty()) RequireObjectName("Source type", source.type);
  return source;
}

std::string CreateLibraryCommand(std::string_view lib) {
  return "CRTLIB LIB(" + std::string(lib) + ")";
}

std::string CreateSourceFileCommand(std::string_view lib, std::string_view file,
                                    std::string_view member) {
  return "CRTSRCPF FILE(" + std::string(lib) + "/" + std::string(file) + ") MBR(" +
         std::string(member) + ") RCDLEN(" + std::to_string(kSourceRecordLength) + ")";
}

std::string CreateSourceFileCommand(std::string_view lib, std::string_view file) {
  return "CRTSRCPF FILE(" + std::string(lib) + "/" + std::string(file) + ") RCDLEN(" +
         std::to_string(kSourceRecordLength) + ")";
}

std::string ChangeMemberCommand(std::string_view lib, std::string_view file,
                                std::string_view member, std::string_view type,
                                std::string_view text) {
  return "CHGPFM FILE(" + std::string(lib) + "/" + std::string(file) + ") MBR(" +
         std::string(member) + ") SRCTYPE(" + std::string(type) + ") TEXT(" + QuoteParameter(text) +
         ")";
}

std::string DescriptionFor(std::string_view path, std::string_view member) {
  return ReadDescriptionFor(path, member).text;
}

DescriptionFile ReadDescriptionFor(std::string_view path, std::string_view member) {
  const std::string text_path = std::string(FolderPart(path)) + std::string(member) + ".TEXT";
  if (!FileExists(text_path)) return {" ", ""};
  MemoryStream bytes = ReadWholeFile(text_path);
  Sha256 digest;
  for (const ByteBlock& block : bytes.Blocks()) digest.Update(block.View());
  Lines text;
  text.SetText(std::move(bytes));
  return {text.Count() == 0 ? std::string(" ") : std::string(text.Get(0)), digest.FinishHex()};
}

std::size_t DescriptionLength(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? 0 : end + 1;
}

void RequireSendableDescription(std::string_view name, std::string_view description) {
  if (description.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos) return;
  throw Error("Description of " + std::string(name) +
              " refused: it holds a NUL, CR or LF character, which a host command cannot carry.");
}

std::vector<std::string> DistinctPaths(const std::vector<std::string>& paths, FileNameRule rule) {
  std::vector<std::string> distinct;
  std::set<std::string> seen;
  for (const std::string& path : paths) {
    if (seen.insert(FileNameKey(path, rule)).second) distinct.push_back(path);
  }
  return distinct;
}

void LongLineCounter::Feed(std::string_view text) {
  splitter_.Feed(text, [this](std::string_view piece, bool ended) {
    const std::size_t last = piece.find_last_not_of(' ');
    if (last != std::string_view::npos) without_blanks_ = length_ + last + 1;
    length_ += piece.size();
    if (!ended) return;
    if (without_blanks_ > kSourceLineLength) ++count_;
    length_ = without_blanks_ = 0;
  });
}

std::size_t LongLineCounter::Finish() {
  if (splitter_.InLine() && without_blanks_ > kSourceLineLength) ++count_;
  splitter_ = LineSplitter();
  length_ = without_blanks_ = 0;
  return std::exchange(count_, 0);
}

std::size_t LongLineCountOf(const std::string& path) {
  constexpr std::size_t kPiece = 256 * 1024;
  FileReader file(path);
  const auto buffer = std::make_unique<char[]>(kPiece);
  LongLineCounter counter;
  while (const std::size_t got = file.Read(std::span<char>(buffer.get(), kPiece))) {
    counter.Feed(std::string_view(buffer.get(), got));
  }
  return counter.Finish();
}

namespace {

// A file of the list as it is checked before anything is sent: its member
// and type, and the description its CHGPFM carries.
struct SourceFile {
  std::string path;
  std::string name;  // the file name, such as A.RPGLE
  SourceMember source;
  std::string description;  // empty for a file without extension, which has no CHGPFM
  std::string text_sha256;  // of the member.TEXT the description was read from; empty: none
};

// The source files of the folders of chosen files, each folder listed once.
class FolderListings {
 public:
  // The source file names of the folder of path.
  const std::vector<std::string>& Of(std::string_view path) {
    std::string folder(FolderPart(path));
    if (folder.empty()) folder = std::string(".") + kPathSeparator;
    auto found = listings_.find(folder);
    if (found == listings_.end()) found = listings_.emplace(folder, SourceFileNames(folder)).first;
    return found->second;
  }

 private:
  std::map<std::string, std::vector<std::string>> listings_;
};

// The files of the list that are to be sent, and how many were left out as
// descriptions of members beside them.
struct CheckedFiles {
  std::vector<SourceFile> files;
  int descriptions_left = 0;
};

// Member names are ASCII; the host keeps them in capitals.
std::string HostName(std::string_view member) {
  std::string name(member);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// Each file's name, member, type and description checked in list order,
// before anything is sent for any of them: every one goes into CL commands,
// so a refusal ends the list before its first file. A file chosen again is
// checked and sent once. Two files of one member of source_file (LIB/FILE)
// are refused: which of them the host kept would hang on the order in which
// the connections finish. progress hears of a description longer than the
// host keeps, of a work file of Velmora's, which is left out, and of an
// M.TEXT beside another file of member M, which is M's description and is
// left out too.
CheckedFiles CheckSourceFiles(const std::vector<std::string>& file_paths,
                              const std::string& source_file, std::uint16_t ccsid,
                              const ProgressSink& progress) {
  CheckedFiles checked_files;
  std::vector<SourceFile>& files = checked_files.files;
  files.reserve(file_paths.size());
  FolderListings folders;
  std::map<std::string, std::string> path_of_member;
  for (const std::string& path : DistinctPaths(file_paths, kPlatformFileNames)) {
    // A shell's LIB/FILE/* names the temporary files a stopped run left,
    // and a member folder's state folder holds what Velmora knows of it.
    if (IsVelmoraWorkFile(path)) {
      Report(progress, {ProgressStep::kWorkFileNotSent, path});
      continue;
    }
    // It also names each member's description with its source: sent as a
    // member of type TEXT, the description would replace the source.
    const std::string_view name = FileNameOf(path);
    if (IsDescriptionName(name, kPlatformFileNames)) {
      if (const std::optional<std::string> source =
              DescribedSourceBeside(name, folders.Of(path), kPlatformFileNames)) {
        Report(progress, {.step = ProgressStep::kDescriptionNotSent,
                          .subject = std::string(name),
                          .file = *source,
                          .other = MemberNameOf(name)});
        ++checked_files.descriptions_left;
        continue;
      }
    }
    SourceFile& checked = files.emplace_back();
    checked.path = path;
    checked.name = std::string(FileNameOf(path));
    checked.source = SourceMemberOf(checked.name);
    const std::string member = HostName(checked.source.member);
    if (const auto [first, free] = path_of_member.try_emplace(member, path); !free) {
      throw Error(first->second + " and " + path + " are both member " + member + " of " +
                  source_file + ": choose one of them. Nothing was sent.");
    }
    if (checked.source.type.empty()) continue;
    DescriptionFile description = ReadDescriptionFor(path, checked.source.member);
    checked.description = std::move(description.text);
    checked.text_sha256 = std::move(description.sha256);
    // The host reads CL commands in its own ASCII CCSID whatever the CCSID of
    // the transfers; under 1208 a description as Get Files wrote it is UTF-8.
    if (ccsid == kUtf8Ccsid) {
      const std::string latin1 = Latin1FromUtf8(checked.description);
      if (const std::optional<std::size_t> lost = CharactersBeyondLatin1(checked.description);
          lost != std::size_t{0}) {
        Report(progress, {.step = ProgressStep::kDescriptionNotWhole,
                          .subject = checked.name,
                          .count = lost.value_or(0)});
      }
      checked.description = latin1;
    }
    RequireSendableDescription(checked.name, checked.description);
    if (const std::size_t length = DescriptionLength(checked.description);
        length > kMaxDescription) {
      Report(progress,
             {.step = ProgressStep::kLongDescription, .subject = checked.name, .count = length});
    }
  }
  return checked_files;
}

// Put Files with source dates: the shape of the target file that the lines
// go into with their dates, or why their dates cannot be kept.
struct DatesTarget {
  bool wanted = false;
  std::optional<SourceShape> shape{};
  std::string problem{};
};

// Looks the target file up on the first connection; a missing one is
// created first, as its files would create it, since the members are then
// copied into it.
DatesTarget FindDatesTarget(TAS400Connection& connection, const std::string& lib,
                            const std::string& file) {
  SourceShapeLookup lookup = LookUpSourceShape(connection, lib, file);
  if (lookup.outcome == SourceShapeLookup::Outcome::kNoSourceFile) {
    connection.RemoteCommand(CreateSourceFileCommand(lib, file));
    lookup = LookUpSourceShape(connection, lib, file);
  }
  return {true, lookup.shape, lookup.problem};
}

std::string NotSentWithDates(const std::string& name, const std::string& problem) {
  return name + " was not sent: its source dates cannot be kept, since " +
         MessageForDisplay(problem) +
         " Nothing was sent for it; to send it without its dates, untick \"Date sorgente\" on "
         "the AS400 tab (DateSorgente=0 in Velmora.ini, --no-source-dates for velmora-cli).";
}

void RequireUnchanged(const SourceFile& local_file, const FileStamp& before) {
  if (StampOf(local_file.path) == before) return;
  throw Error(local_file.name +
              " changed while it was sent; the member on the host may now be incomplete.");
}

// Warns, before a file goes, of its lines that the host will cut and under
// CCSID 1208 of a file that is not UTF-8.
void WarnOfLocalFile(TAS400Connection& connection, const SourceFile& local_file,
                     const ProgressSink& progress) {
  if (const std::size_t long_lines = LongLineCountOf(local_file.path); long_lines != 0) {
    Report(progress, {ProgressStep::kLongLines, local_file.name, 0, long_lines});
  }
  WarnUnlessUtf8(progress, connection, local_file.name,
                 [&] { return FirstLineNotUtf8InFile(local_file.path); });
}

// A sent file as the record keeps it once the host's report is read again.
struct SentFile {
  bool sent = false;
  std::string member;            // LIB/FILE.MEMBER
  FileDigest digest;             // of the local file as it went
  bool description_set = false;  // the host took the description from its member.TEXT
};

// One file of Put Files with source dates: read whole, its lines stamped
// against its companion, sent with their stamps (an empty file as a plain
// upload: it has nothing to date), its type and description set, and its
// companion rewritten to what the host now holds. Nothing is sent for a
// file whose dates cannot be kept. sent hears of the file once its lines
// are on the host, before its companion is rewritten.
void SendDatedSourceFile(TAS400Connection& connection, const SourceFile& local_file,
                         const std::string& lib, const std::string& file, const DatesTarget& dates,
                         const ProgressSink& progress, SentFile& sent) {
  const std::string& name = local_file.name;
  const SourceMember& source = local_file.source;
  if (!dates.shape) throw Error(NotSentWithDates(name, dates.problem));
  const FileStamp before = StampOf(local_file.path);
  WarnOfLocalFile(connection, local_file, progress);
  std::optional<MemoryStream> bytes = ReadWholeFileUpTo(local_file.path, kMaxMemberInMemory);
  if (!bytes) {
    throw TooLargeError(name + " is larger than " + std::to_string(kMaxMemberInMemory >> 20) +
                        " MiB, more than is read into memory to keep its source dates.");
  }
  // What is sent is what was read: a file that changed while it was read
  // would be a mix of both versions, so nothing is sent for it.
  if (StampOf(local_file.path) != before) {
    throw Error(name + " changed while it was read; nothing was sent for it.");
  }
  Sha256 digest;
  for (const ByteBlock& block : bytes->Blocks()) digest.Update(block.View());
  const FileDigest read{digest.FinishHex(), bytes->Size()};
  Lines lines;
  lines.SetText(std::move(*bytes));
  const std::string companion_path = CompanionPath(local_file.path);
  const std::optional<Companion> companion = ReadCompanion(companion_path);
  if (companion && (companion->unreadable || companion->damaged != 0)) {
    Report(progress,
           {.step = ProgressStep::kCompanionDamaged, .subject = name, .count = companion->damaged});
  }
  const DatedPlan plan = PlanDatedLines(
      lines, companion && !companion->unreadable ? &*companion : nullptr, TodayDate(), name);
  if (plan.renumbered) Report(progress, {ProgressStep::kRenumbered, name});
  if (plan.texts.empty()) {
    connection.PutMember(
        lib, file, source.member, [](std::span<char>) { return std::size_t{0}; }, false);
  } else {
    SendDatedMember(connection, lib, file, source.member, *dates.shape, plan.texts, plan.stamps,
                    name);
  }
  // What was read is what the host now holds, whatever befalls the rest.
  sent = {true, MemberPath(lib, file, source.member), read, false};
  if (!source.type.empty()) {
    const Reply reply = connection.RemoteCommand(
        ChangeMemberCommand(lib, file, source.member, source.type, local_file.description));
    sent.description_set = reply.code >= 200 && reply.code <= 299;
    if (!sent.description_set) {
      Report(progress,
             {.step = ProgressStep::kMemberNotChanged, .subject = name, .other = HostWords(reply)});
    }
  }
  CreateCompanionFolders(local_file.path);
  CompanionWriter written(companion_path);
  for (std::size_t line = 0; line < plan.texts.size(); ++line) {
    written.Add(plan.stamps[line], plan.texts[line]);
  }
  written.Commit();
  Report(progress, {ProgressStep::kWritten, companion_path});
}

// One file of Put Files, checked by CheckSourceFiles, the index-th of count;
// sent hears of it once it is on the host.
void SendSourceFile(TAS400Connection& connection, const SourceFile& local_file,
                    const std::string& lib, const std::string& file, const DatesTarget& dates,
                    std::size_t index, std::size_t count, const ProgressSink& progress,
                    SentFile& sent) {
  const std::string& name = local_file.name;
  const SourceMember& source = local_file.source;
  Report(progress, {ProgressStep::kSending, name, index, count});
  if (dates.wanted) {
    SendDatedSourceFile(connection, local_file, lib, file, dates, progress, sent);
    return;
  }
  // The file is read twice rather than held: once for its long lines, which
  // the user hears of before it goes, and once as it is sent. It is opened
  // for sending before the first command for it, so a file that cannot be
  // read leaves no empty member behind on the host. A file that another
  // program changes meanwhile would arrive as part old, part new, or cut:
  // its size and time before the first read must still be its own once it
  // has gone.
  const FileStamp before = StampOf(local_file.path);
  WarnOfLocalFile(connection, local_file, progress);
  TextFileReader local(local_file.path);
  const DataSource read = [&](std::span<char> buffer) { return local.Read(buffer); };
  // The reply to CRTSRCPF is not examined (it is an error whenever the file
  // exists), so it is read with those of PORT and STOR; CHGPFM goes as soon
  // as the data has, and its reply follows the upload's.
  connection.SendRemoteCommand(CreateSourceFileCommand(lib, file, source.member),
                               Otherwise::kIgnore);
  // Unchanged while it went, so its content now is the content sent.
  const auto record = [&](bool description_set) {
    sent = {true, MemberPath(lib, file, source.member), DigestOfFile(local_file.path),
            description_set};
  };
  if (source.type.empty()) {
    connection.PutMember(lib, file, source.member, read, false);
    RequireUnchanged(local_file, before);
    record(false);
    return;
  }
  const Upload upload = connection.SendMember(lib, file, source.member, read);
  const Ticket change = connection.SendRemoteCommand(
      ChangeMemberCommand(lib, file, source.member, source.type, local_file.description),
      Otherwise::kKeep);
  connection.Await(upload);
  const Reply reply = connection.Await(change);
  RequireUnchanged(local_file, before);
  record(reply.code >= 200 && reply.code <= 299);
  if (!sent.description_set) {
    Report(progress,
           {.step = ProgressStep::kMemberNotChanged, .subject = name, .other = HostWords(reply)});
  }
}

// The files handed out to login.connections connections, each doing
// CRTSRCPF, STOR and CHGPFM for its own files; a file not to be sent is
// passed over. sent hears of each file in its slot as soon as its lines are
// on the host; result has the members of those wholly sent in list order.
void SendFiles(Run& caller, const ConnectionProfile& login, const std::vector<SourceFile>& files,
               const std::vector<PutAction>& actions, const std::string& lib,
               const std::string& file, const DatesTarget& dates, const ProgressSink& progress,
               std::vector<SentFile>& sent, PutFilesResult& result) {
  SpreadRun spread;
  spread.items = files.size();
  spread.work = [&](TAS400Connection& on, std::size_t item, const ProgressSink& events) {
    SendSourceFile(on, files[item], lib, file, dates, item + 1, spread.items, events, sent[item]);
  };
  spread.skip = [&](std::size_t item) { return actions[item] != PutAction::kSend; };
  spread.label = [&](std::size_t item) { return files[item].name; };
  spread.resumed_as = [&](std::size_t item) { return files[item].path; };
  spread.finish_items_on_cancel = true;
  for (std::size_t item : SpreadOverConnections(caller, login, spread, progress)) {
    result.members.push_back(sent[item].member);
  }
}

// The report's facts of each member, by its name in capitals.
std::map<std::string, HostFacts> FactsOf(const MemberReport& tables) {
  std::map<std::string, HostFacts> facts;
  for (const ListedMember& member : MemberList(tables)) {
    facts.emplace(HostName(member.name), HostFacts{member.updated, member.records});
  }
  return facts;
}

// The records of the folders that the files come from, for LIB/FILE.
class FolderRecords {
 public:
  FolderRecords(const std::vector<SourceFile>& files, const std::string& source_file,
                const ProgressSink& progress) {
    for (const SourceFile& local_file : files) {
      const std::string folder(FolderPart(local_file.path));
      if (records_.contains(folder)) continue;
      LoadedRecord record = LoadRecord(folder, source_file);
      if (record.unusable) Report(progress, {ProgressStep::kRecordUnusable, RecordPath(folder)});
      any_ |= record.entries.has_value();
      records_.emplace(folder, std::move(record));
    }
  }

  // Whether a folder has a record of LIB/FILE.
  bool Any() const { return any_; }

  // The record entry of a file: the one for its own name and member.
  const RecordEntry* EntryOf(const SourceFile& local_file) const {
    const LoadedRecord& record = records_.at(std::string(FolderPart(local_file.path)));
    if (!record.entries) return nullptr;
    for (const RecordEntry& entry : *record.entries) {
      if (FileNameKey(entry.local_file, kPlatformFileNames) ==
              FileNameKey(local_file.name, kPlatformFileNames) &&
          HostName(entry.member) == HostName(local_file.source.member)) {
        return &entry;
      }
    }
    return nullptr;
  }

  // What a folder's record knows of the description of member (in
  // capitals): nothing when it has no entry for it or does not know.
  std::optional<std::string> RecordedTextOf(const std::string& folder,
                                            const std::string& member) const {
    const LoadedRecord& record = records_.at(folder);
    if (!record.entries) return std::nullopt;
    for (const RecordEntry& entry : *record.entries) {
      if (HostName(entry.member) == member) return entry.text_sha256;
    }
    return std::nullopt;
  }

  // Each folder's record with the entries of the files sent from it, which
  // take the host's facts from the report read after sending; a record that
  // cannot be written is warned of.
  void Save(const std::string& source_file, const std::vector<SourceFile>& files,
            const std::vector<SentFile>& sent, const std::map<std::string, HostFacts>& facts,
            const ProgressSink& progress) const {
    std::map<std::string, std::vector<RecordEntry>> written;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!sent[i].sent) continue;
      const std::string member = HostName(files[i].source.member);
      const auto found = facts.find(member);
      const HostFacts host = found == facts.end() ? HostFacts{} : found->second;
      const std::string folder(FolderPart(files[i].path));
      // A description the host did not take leaves the record's word on
      // member.TEXT as it was.
      written[folder].push_back({member, files[i].name, host.updated, host.records,
                                 sent[i].digest.sha256, sent[i].digest.size,
                                 sent[i].description_set
                                     ? std::optional<std::string>(files[i].text_sha256)
                                     : RecordedTextOf(folder, member)});
    }
    for (const auto& [folder, entries] : written) {
      const LoadedRecord& record = records_.at(folder);
      try {
        SaveRecord(folder,
                   {source_file, MergedRecord(record.entries.value_or(std::vector<RecordEntry>{}),
                                              entries, kPlatformFileNames)});
      } catch (const FileError& error) {
        Report(progress, {.step = ProgressStep::kRecordNotSaved,
                          .subject = RecordPath(folder),
                          .other = error.what()});
      }
    }
  }

 private:
  std::map<std::string, LoadedRecord> records_;
  bool any_ = false;
};

}  // namespace

PutFilesResult PutFiles(Run& run, const ConnectionProfile& login,
                        const std::vector<std::string>& file_paths, const std::string& lib,
                        const std::string& file, const SyncOptions& options,
                        const ProgressSink& progress) try {
  TAS400Connection& connection = run.Connection();
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  RequireValidProfile(login);
  const std::string source_file = lib + "/" + file;
  CheckedFiles checked = CheckSourceFiles(file_paths, source_file, login.ccsid, progress);
  const std::vector<SourceFile> files = std::move(checked.files);
  const FolderRecords records(files, source_file, progress);
  // What changed on the host is known from its report, read first when a
  // folder has a record to compare it with, or when only changes go.
  const bool compare = records.Any() || options.changed_only;
  // The spooled report's job is named after the user, trimmed.
  if (compare) RequireObjectName("User", Trim(login.user));
  ConnectSession(connection, login, std::nullopt, progress);
  std::optional<FetchedReport> report;
  if (compare) {
    Report(progress, {ProgressStep::kDescribing, source_file});
    report = FetchMemberReport(connection, login.user, lib, file);
    if (report->failure) Report(progress, {ProgressStep::kReportUnavailable, *report->failure});
  }
  const bool have_report = report && !report->failure;
  const std::map<std::string, HostFacts> facts =
      have_report ? FactsOf(report->tables) : std::map<std::string, HostFacts>{};

  PutFilesResult result;
  result.skipped_count = checked.descriptions_left;
  std::vector<PutAction> actions;
  for (const SourceFile& local_file : files) {
    if (!compare) {
      actions.push_back(PutAction::kSend);
      continue;
    }
    std::optional<HostFacts> host;
    if (const auto found = facts.find(HostName(local_file.source.member)); found != facts.end()) {
      host = found->second;
    }
    const RecordEntry* entry = records.EntryOf(local_file);
    const FileDigest local = entry != nullptr ? DigestOfFile(local_file.path) : FileDigest{};
    const MemberState state = *StateOf(have_report, host, entry, local);
    actions.push_back(PutActionFor(state, options));
    if (actions.back() == PutAction::kKeepHostChange) {
      Report(progress, {.step = ProgressStep::kHostChangeKept,
                        .subject = local_file.name,
                        .other = std::string(StateWord(state))});
      ++result.skipped_count;
    } else if (actions.back() == PutAction::kUnchanged) {
      ++result.up_to_date_count;
    }
  }

  connection.RemoteCommand(CreateLibraryCommand(lib));
  const DatesTarget dates =
      login.source_dates ? FindDatesTarget(connection, lib, file) : DatesTarget{};
  // From here a cancel stops between files, each connection finishing the
  // one it is sending.
  run.UploadBegun();
  std::vector<SentFile> sent(files.size());
  // The files sent, also before a failure, go into their folders' records
  // with the host's facts as one report read again gives them, so that their
  // own upload never looks like a change on the host; without that report
  // their facts stay empty.
  const auto record_sent = [&] {
    if (std::none_of(sent.begin(), sent.end(), [](const SentFile& one) { return one.sent; })) {
      return;
    }
    std::map<std::string, HostFacts> after;
    try {
      // A failure that ended the first session (a 421, a broken connection)
      // leaves the files sent before it on the host all the same: a new
      // session reads their facts.
      if (!connection.Connected()) ConnectSession(connection, login, kConnectLimit, progress);
      const FetchedReport again = FetchMemberReport(connection, login.user, lib, file);
      if (!again.failure) after = FactsOf(again.tables);
    } catch (const Error&) {
      // The host can no longer be asked: the facts stay empty.
    }
    records.Save(source_file, files, sent, after, progress);
  };
  try {
    SendFiles(run, login, files, actions, lib, file, dates, progress, sent, result);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    record_sent();
    throw;
  }
  record_sent();
  return result;
} catch (const std::bad_alloc&) {
  throw OutOfMemoryError("Not enough memory to go on sending the files: Put Files stopped.");
}

}  // namespace velmora
