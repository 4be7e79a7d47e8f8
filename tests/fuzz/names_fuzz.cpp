// Names on their way into CL commands: whatever local file name, library,
// file and description the input holds, a name that Put Files accepts gives
// commands that a CL parser reads back as exactly the parameters meant, with
// exactly the values meant.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "operations/object_name.h"
#include "operations/put_files.h"
#include "text/text_rules.h"

namespace {

using Parameters = std::map<std::string, std::string>;

void Require(bool holds) {
  if (!holds) std::abort();
}

// Reads "VERB KEY(value) KEY('quoted ''value''') ..." as the host's command
// analyser would: keywords of letters, values either quoted with doubled
// apostrophes (given unquoted) or free of blanks, parentheses, apostrophes
// and control characters. Nothing when the command is not of that shape or
// repeats a keyword.
std::optional<Parameters> ParseCommand(std::string_view command, std::string_view verb) {
  if (command.substr(0, verb.size()) != verb) return std::nullopt;
  std::size_t at = verb.size();
  Parameters parameters;
  while (at < command.size()) {
    if (command[at] != ' ') return std::nullopt;
    ++at;
    std::size_t open = command.find('(', at);
    if (open == std::string_view::npos || open == at) return std::nullopt;
    const std::string key(command.substr(at, open - at));
    for (char c : key) {
      if (c < 'A' || c > 'Z') return std::nullopt;
    }
    at = open + 1;
    std::string value;
    if (at < command.size() && command[at] == '\'') {
      ++at;
      for (;;) {
        if (at >= command.size()) return std::nullopt;
        if (command[at] == '\'') {
          if (at + 1 < command.size() && command[at + 1] == '\'') {
            value += '\'';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        value += command[at++];
      }
    } else {
      while (at < command.size() && command[at] != ')') {
        const char c = command[at++];
        if (c == ' ' || c == '(' || c == '\'' || static_cast<unsigned char>(c) < ' ') {
          return std::nullopt;
        }
        value += c;
      }
    }
    if (at >= command.size() || command[at] != ')') return std::nullopt;
    ++at;
    if (!parameters.emplace(key, value).second) return std::nullopt;
  }
  return parameters;
}

bool Accepted(std::string_view what, std::string_view name) {
  return velmora::ObjectNameProblem(what, name).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string lib = input.ConsumeRandomLengthString(16);
  const std::string file = input.ConsumeRandomLengthString(16);
  std::string description = input.ConsumeRandomLengthString(64);
  // A description is the first line of a file: it holds no line end.
  std::erase_if(description, [](char c) { return c == '\r' || c == '\n'; });
  const std::string path = "/work/src/" + input.ConsumeRemainingBytesAsString();

  if (!Accepted("Library", lib) || !Accepted("File", file)) return 0;
  const std::string_view name = velmora::FileNameOf(path);
  velmora::SourceMember source;
  try {
    source = velmora::SourceMemberOf(name);
  } catch (const velmora::ObjectNameError&) {
    return 0;
  }
  Require(source.member + (source.type.empty() ? "" : "." + source.type) == name ||
          source.member + "." == name);

  const std::optional<Parameters> library =
      ParseCommand(velmora::CreateLibraryCommand(lib), "CRTLIB");
  Require(library && *library == Parameters{{"LIB", lib}});

  const std::optional<Parameters> created =
      ParseCommand(velmora::CreateSourceFileCommand(lib, file, source.member), "CRTSRCPF");
  Require(created &&
          *created ==
              Parameters{{"FILE", lib + "/" + file}, {"MBR", source.member}, {"RCDLEN", "112"}});
  if (source.type.empty()) return 0;
  const std::optional<Parameters> changed = ParseCommand(
      velmora::ChangeMemberCommand(lib, file, source.member, source.type, description), "CHGPFM");
  Require(changed && *changed == Parameters{{"FILE", lib + "/" + file},
                                            {"MBR", source.member},
                                            {"SRCTYPE", source.type},
                                            {"TEXT", description}});
  return 0;
}
