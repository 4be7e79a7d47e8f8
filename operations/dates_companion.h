// The companion of a source file fetched with its dates: the sequence number
// and date the host holds for each of its lines, kept in the member folder's
// state folder, so that the source itself stays the plain text that editors
// and Git see. One line per source line: the 12 digits (SRCSEQ, then SRCDAT)
// and the line's text, CR LF after each.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/source_stamp.h"
#include "text/byte_blocks.h"
#include "text/lines.h"
#include "text/local_file.h"

namespace velmora {

// The companions' folder inside Velmora's state folder (kStateFolder) of a
// member folder. A member name cannot begin with a dot, so neither is ever
// taken for a member.
inline constexpr std::string_view kDatesFolder = "dates";

// The most of a companion that is read into memory, as for a member.
inline constexpr std::size_t kMaxCompanion = std::size_t{256} << 20;

// The companion of the source file at source_path: its folder +
// .velmora/dates/ + its file name.
std::string CompanionPath(std::string_view source_path);
// Makes the state folder and the companions' folder beside the source file.
void CreateCompanionFolders(std::string_view source_path);

// What a companion holds, read tolerantly: a line that does not start with 12
// digits is left out and counted, never a failure.
struct Companion {
  Lines lines;                          // the companion's lines, which texts look into
  std::vector<std::string_view> texts;  // the text of each line kept
  std::vector<SourceStamp> stamps;      // its stamp
  std::size_t damaged = 0;              // lines left out
  bool unreadable = false;              // too large, or the system would not read it
};

Companion ParseCompanion(MemoryStream&& bytes);
// The companion at path; nothing when there is none.
std::optional<Companion> ReadCompanion(const std::string& path);

// A companion written a line at a time into a ReplacingFile: path is
// replaced only by Commit. Throws what ReplacingFile throws.
class CompanionWriter {
 public:
  explicit CompanionWriter(const std::string& path);

  void Add(SourceStamp stamp, std::string_view text);
  void Commit();

 private:
  void Flush();

  ReplacingFile file_;
  std::string buffer_;
};

}  // namespace velmora
