// The member report parser on arbitrary report text, and what Get Files
// makes of its names: every description and source type entry belongs to a
// member the parser listed, names and values come out trimmed, and no member
// name or source type that Get Files takes for a local file name can leave
// the member folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "operations/get_files.h"
#include "operations/member_report.h"
#include "text/lines.h"
#include "text/text_rules.h"

namespace {

using velmora::Lines;

void Require(bool holds) {
  if (!holds) std::abort();
}

bool IsTrimmed(std::string_view text) {
  return velmora::Trim(text) == text;
}

bool Listed(const Lines& names, std::string_view entry) {
  for (int i = 0; i < names.Count(); ++i) {
    const std::string_view name = names.Get(i);
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
        entry[name.size()] == '=' && IsTrimmed(entry.substr(name.size() + 1))) {
      return true;
    }
  }
  return false;
}

// The local file name stays a single name inside folder, on either
// platform's idea of a separator.
void CheckStaysInFolder(const std::string& name) {
  Require(name != "." && name != "..");
  Require(name.find_first_of("/\\:") == std::string::npos);
  const std::filesystem::path folder = "/work/LIB/FILE";
  const std::filesystem::path joined = (folder / name).lexically_normal();
  Require(name.empty() || joined.parent_path() == folder);
}

void CheckLocalName(const std::string& member, const std::string& type) {
  std::string name;
  try {
    name = velmora::MemberFileName(member, type);
  } catch (const velmora::UnsafeNameError&) {
    return;
  }
  CheckStaysInFolder(name);
  CheckStaysInFolder(member + ".TEXT");
  for (char c : name) Require(static_cast<unsigned char>(c) >= ' ' && c != '\x7F');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Lines report;
  report.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
  Lines names;
  Lines texts;
  Lines types;
  velmora::ParseMemberReport(report, names, texts, types);

  Require(names.Count() <= report.Count());
  Require(texts.Count() <= report.Count() && types.Count() <= report.Count());
  for (int i = 0; i < names.Count(); ++i) Require(IsTrimmed(names.Get(i)));
  for (int i = 0; i < texts.Count(); ++i) Require(Listed(names, texts.Get(i)));
  for (int i = 0; i < types.Count(); ++i) Require(Listed(names, types.Get(i)));

  for (int i = 0; i < names.Count(); ++i) {
    const std::string member(names.Get(i));
    const int type = types.IndexOfName(member);
    CheckLocalName(member, type == -1 ? std::string() : types.ValueFromIndex(type));
  }
  return 0;
}
