// Put Files.
#include "operations/put_files.h"

#include "operations/connection_pool.h"
#include "operations/object_name.h"
#include "text/lines.h"
#include "text/local_file.h"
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

std::string ChangeMemberCommand(std::string_view lib, std::string_view file,
                                std::string_view member, std::string_view type,
                                std::string_view text) {
  return "CHGPFM FILE(" + std::string(lib) + "/" + std::string(file) + ") MBR(" +
         std::string(member) + ") SRCTYPE(" + std::string(type) + ") TEXT(" + QuoteParameter(text) +
         ")";
}

std::string DescriptionFor(std::string_view path, std::string_view member) {
  const std::string text_path = std::string(FolderPart(path)) + std::string(member) + ".TEXT";
  if (!FileExists(text_path)) return " ";
  Lines text;
  text.LoadFromFile(text_path);
  return text.Count() == 0 ? std::string(" ") : std::string(text.Get(0));
}

std::size_t LongLineCount(const Lines& lines) {
  std::size_t count = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    std::string_view line = lines.Get(i);
    const std::size_t end = line.find_last_not_of(' ');
    if (end != std::string_view::npos && end >= kSourceLineLength) ++count;
  }
  return count;
}

namespace {

// One file of Put Files, the index-th of count: its member and type checked
// and everything local read before the first command for it, so that a file
// that cannot be read leaves no empty member behind on the host. Returns
// LIB/FILE.MEMBER.
std::string SendSourceFile(TAS400Connection& connection, const std::string& path,
                           const std::string& lib, const std::string& file, std::size_t index,
                           std::size_t count, const ProgressSink& progress, Lines& lines) {
  const std::string_view name = FileNameOf(path);
  Report(progress, {ProgressStep::kSending, std::string(name), index, count});
  const SourceMember source = SourceMemberOf(name);
  lines.LoadFromFile(path);
  if (const std::size_t long_lines = LongLineCount(lines); long_lines != 0) {
    Report(progress, {ProgressStep::kLongLines, std::string(name), 0, long_lines});
  }
  const std::string description =
      source.type.empty() ? std::string() : DescriptionFor(path, source.member);
  connection.RemoteCommand(CreateSourceFileCommand(lib, file, source.member));
  connection.PutMember(lib, file, source.member, lines, false);
  if (!source.type.empty()) {
    connection.RemoteCommand(
        ChangeMemberCommand(lib, file, source.member, source.type, description));
  }
  return MemberPath(lib, file, source.member);
}

// The files spread over login.connections connections, each doing CRTSRCPF,
// STOR and CHGPFM for its own files.
void SendOverConnections(TAS400Connection& connection, const HostLogin& login,
                         const std::vector<std::string>& file_paths, const std::string& lib,
                         const std::string& file, const ProgressSink& progress,
                         const BetweenFiles& between_files, PutFilesResult& result) {
  std::vector<std::string> members(file_paths.size());
  SpreadRun run;
  run.items = file_paths.size();
  run.work = [&](TAS400Connection& on, std::size_t item, const ProgressSink& events) {
    Lines lines;
    members[item] =
        SendSourceFile(on, file_paths[item], lib, file, item + 1, run.items, events, lines);
  };
  run.label = [&](std::size_t item) { return "File " + std::string(FileNameOf(file_paths[item])); };
  run.between_items = between_files;
  run.finish_items_on_cancel = true;
  for (std::size_t item : SpreadOverConnections(connection, login, run, progress)) {
    result.members.push_back(members[item]);
  }
}

}  // namespace

PutFilesResult PutFiles(TAS400Connection& connection, const HostLogin& login,
                        const std::vector<std::string>& file_paths, const std::string& lib,
                        const std::string& file, const ProgressSink& progress,
                        const BetweenFiles& between_files) {
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  RequireConnectionCount(login);
  ConnectSession(connection, login, std::nullopt, progress);
  connection.RemoteCommand(CreateLibraryCommand(lib));
  PutFilesResult result;
  if (login.connections > 1) {
    SendOverConnections(connection, login, file_paths, lib, file, progress, between_files, result);
    return result;
  }
  Lines lines;
  const std::size_t count = file_paths.size();
  for (std::size_t i = 0; i < count; ++i) {
    result.members.push_back(
        SendSourceFile(connection, file_paths[i], lib, file, i + 1, count, progress, lines));
    if (between_files && !between_files()) break;
  }
  return result;
}

}  // namespace velmora
