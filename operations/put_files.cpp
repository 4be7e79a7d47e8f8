// Put Files.
#include "operations/put_files.h"

#include "host/reply.h"
#include "operations/object_name.h"
#include "text/error.h"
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

std::size_t DescriptionLength(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? 0 : end + 1;
}

void RequireSendableDescription(std::string_view name, std::string_view description) {
  if (description.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos) return;
  throw Error("Description of " + std::string(name) +
              " refused: it holds a NUL, CR or LF character, which a host command cannot carry.");
}

namespace {

// The host's words of a reply on one line: its lines without their codes,
// joined by blanks.
std::string HostWords(const Reply& reply) {
  const std::string text = reply.Text();  // every line followed by CR LF
  std::string words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    const std::string_view line = Trim(std::string_view(text).substr(at, end - at));
    if (!line.empty()) {
      if (!words.empty()) words += ' ';
      words.append(line);
    }
    at = end + 2;
  }
  return words;
}

}  // namespace

std::size_t LongLineCount(const Lines& lines) {
  std::size_t count = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    std::string_view line = lines.Get(i);
    const std::size_t end = line.find_last_not_of(' ');
    if (end != std::string_view::npos && end >= kSourceLineLength) ++count;
  }
  return count;
}

PutFilesResult PutFiles(TAS400Connection& connection, const HostLogin& login,
                        const std::vector<std::string>& file_paths, const std::string& lib,
                        const std::string& file, const ProgressSink& progress,
                        const BetweenFiles& between_files) {
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  ConnectSession(connection, login, std::nullopt, progress);
  connection.RemoteCommand(CreateLibraryCommand(lib));
  PutFilesResult result;
  Lines lines;
  const std::size_t count = file_paths.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& path = file_paths[i];
    const std::string_view name = FileNameOf(path);
    Report(progress, {ProgressStep::kSending, std::string(name), i + 1, count});
    const SourceMember source = SourceMemberOf(name);
    // Everything local is read before the first command for the file, so a
    // file that cannot be read leaves no empty member behind on the host.
    lines.LoadFromFile(path);
    if (const std::size_t long_lines = LongLineCount(lines); long_lines != 0) {
      Report(progress, {ProgressStep::kLongLines, std::string(name), 0, long_lines});
    }
    const std::string description =
        source.type.empty() ? std::string() : DescriptionFor(path, source.member);
    RequireSendableDescription(name, description);
    if (const std::size_t length = DescriptionLength(description); length > kMaxDescription) {
      Report(
          progress,
          {.step = ProgressStep::kLongDescription, .subject = std::string(name), .count = length});
    }
    connection.RemoteCommand(CreateSourceFileCommand(lib, file, source.member));
    connection.PutMember(lib, file, source.member, lines, false);
    if (!source.type.empty()) {
      const Reply reply = connection.RemoteCommand(
          ChangeMemberCommand(lib, file, source.member, source.type, description));
      if (reply.code < 200 || reply.code > 299) {
        Report(progress, {.step = ProgressStep::kMemberNotChanged,
                          .subject = std::string(name),
                          .other = HostWords(reply)});
      }
    }
    result.members.push_back(MemberPath(lib, file, source.member));
    if (between_files && !between_files()) break;
  }
  return result;
}

}  // namespace velmora
