// The member report parser on arbitrary report text, and what Get Files
// makes of its names: the report fed in pieces (cut where the input's first
// bytes say) gives the tables that reading it line by line from a whole Lines
// gives; every entry belongs to a member the parser listed, names and values
// come out trimmed, and no member name or source type that Get Files takes
// for a local file name can leave the member folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "operations/get_files.h"
#include "operations/member_report.h"
#include "tests/support/report_by_lines.h"
#include "text/lines.h"
#include "text/text_rules.h"

namespace {

using velmora::Lines;

void Require(bool holds) {
  if (!holds) std::abort();
}

bool SameTable(const Lines& a, const Lines& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    if (a.Get(i) != b.Get(i)) return false;
  }
  return true;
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
  // The first byte sets the length of the pieces the rest arrives in.
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  velmora::MemberReportParser parser("LIB/FILE");
  for (std::size_t from = 0; from < text.size(); from += piece) {
    parser.Feed(text.substr(from, piece));
  }
  const velmora::MemberReport streamed = parser.Finish();
  Lines report;
  report.SetText(text);
  const velmora::MemberReport by_lines = velmora::testing::ReportByLines(report);
  Require(SameTable(streamed.names, by_lines.names));
  Require(SameTable(streamed.texts, by_lines.texts));
  Require(SameTable(streamed.types, by_lines.types));
  Require(SameTable(streamed.records, by_lines.records));
  Require(SameTable(streamed.changed, by_lines.changed));
  Require(SameTable(streamed.updated, by_lines.updated));

  const Lines& names = streamed.names;
  Require(names.Count() <= report.Count());
  for (const Lines* table : {&streamed.texts, &streamed.types, &streamed.records, &streamed.changed,
                             &streamed.updated}) {
    Require(table->Count() <= report.Count());
    for (int i = 0; i < table->Count(); ++i) Require(Listed(names, table->Get(i)));
  }
  for (int i = 0; i < names.Count(); ++i) Require(IsTrimmed(names.Get(i)));

  for (int i = 0; i < names.Count(); ++i) {
    const std::string member(names.Get(i));
    const int type = streamed.types.IndexOfName(member);
    CheckLocalName(member, type == -1 ? std::string() : streamed.types.ValueFromIndex(type));
  }
  return 0;
}
