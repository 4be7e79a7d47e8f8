// The line splitter against a plain reference: a line runs to the next CR or
// LF; after it one CR and then one LF are skipped; text after the last line
// end is the last line. Text is fed in one piece and in two blocks split at a
// boundary the input chooses, and must give the same lines either way. A NUL
// is left out of the comparison: what follows it is the splitter's own
// business, but the lines wholly before it must be the reference's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/byte_blocks.h"
#include "text/lines.h"

namespace {

using Strings = std::vector<std::string>;

void Require(bool holds) {
  if (!holds) std::abort();
}

Strings Reference(std::string_view text) {
  Strings lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text.substr(at, end - at));
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    at = end;
  }
  return lines;
}

Strings All(const velmora::Lines& lines) {
  Strings all;
  for (int i = 0; i < lines.Count(); ++i) all.emplace_back(lines.Get(i));
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t boundary_choice = data[0] | (std::size_t{data[1]} << 8);
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  velmora::Lines whole;
  whole.SetText(text);
  const Strings lines = All(whole);

  // The first block ends where the input says; the rest follows in further
  // blocks as a download's would.
  velmora::MemoryStream stream(text.empty() ? 1 : 1 + boundary_choice % text.size());
  stream.Write(text);
  velmora::Lines blocks;
  blocks.SetText(std::move(stream));
  Require(All(blocks) == lines);

  const std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos) {
    Require(lines == Reference(text));
    std::string joined;
    for (const std::string& line : lines) joined.append(line).append("\r\n");
    Require(whole.GetText() == joined && whole.TextSize() == joined.size());
    velmora::Lines again;
    again.SetText(whole.GetText());
    Require(All(again) == lines);
  } else {
    // Every line ended before the NUL is the reference's; the line the NUL
    // stands in is not compared.
    Strings before = Reference(text.substr(0, nul));
    if (!before.empty()) before.pop_back();
    Require(lines.size() >= before.size());
    Require(Strings(lines.begin(), lines.begin() + static_cast<long>(before.size())) == before);
  }
  return 0;
}
