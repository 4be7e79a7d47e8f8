// The INI layer: the file's bytes read once, a line scanner over them, an
// edit that replaces or inserts one key line and leaves the rest of the bytes
// alone, and the one write of the result.
#include "settings/ini_file.h"

#include <optional>
#include <utility>
#include <vector>

#include "text/error.h"
#include "text/local_file.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

struct IniLine {
  std::size_t begin = 0;  // first byte of the line
  std::size_t end = 0;    // end of its text, before CR / LF
  std::size_t next = 0;   // first byte of the following line
};

std::vector<IniLine> ScanLines(std::string_view text) {
  std::vector<IniLine> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::size_t next = end;
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    lines.push_back({at, end, next});
    at = next;
  }
  return lines;
}

// The section name of a "[name]" line, if it is one.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

bool IsKeyLine(std::string_view line, std::string_view key) {
  std::size_t equals = line.find('=');
  return equals != std::string_view::npos &&
         SameTextIgnoringCase(Trim(line.substr(0, equals)), key);
}

// Where the key stands (or would go) in the text.
struct Place {
  bool section_found = false;
  std::optional<IniLine> key_line;
  std::size_t insert_at = 0;  // after the section's last non-blank line
};

Place Locate(std::string_view text, std::string_view section, std::string_view key) {
  Place place;
  bool inside = false;
  for (const IniLine& line : ScanLines(text)) {
    std::string_view content = text.substr(line.begin, line.end - line.begin);
    if (std::optional<std::string_view> name = SectionOf(content)) {
      if (inside) break;
      inside = SameTextIgnoringCase(*name, section);
      if (inside) {
        place.section_found = true;
        place.insert_at = line.next;
      }
      continue;
    }
    if (!inside) continue;
    if (!Trim(content).empty()) place.insert_at = line.next;
    if (IsKeyLine(content, key) && !place.key_line) place.key_line = line;
  }
  return place;
}

// The file's text, or nothing when it is missing or taken as empty.
std::optional<std::string> ReadFileText(const std::string& path, const IniFile::Notice& notice) {
  if (!FileExists(path)) return std::nullopt;
  try {
    std::optional<MemoryStream> bytes = ReadWholeFileUpTo(path, IniFile::kMaxFileSize);
    if (!bytes) {
      if (notice) notice("Settings file \"" + path + "\" read as empty: larger than 1 MiB.");
      return std::nullopt;
    }
    return StreamToText(*bytes);
  } catch (const FileError& error) {
    if (notice) notice(error.what());
    return std::nullopt;
  }
}

}  // namespace

IniFile::IniFile(std::string path, const Notice& notice)
    : path_(std::move(path)), text_(ReadFileText(path_, notice).value_or("")) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  return Read(section, key).value_or(std::string(default_value));
}

std::optional<std::string> IniFile::Read(std::string_view section, std::string_view key) const {
  Place place = Locate(text_, section, key);
  if (!place.key_line) return std::nullopt;
  std::string_view line = std::string_view(text_).substr(
      place.key_line->begin, place.key_line->end - place.key_line->begin);
  std::string_view value = Trim(line.substr(line.find('=') + 1));
  return std::string(value.substr(0, kMaxValue));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Place place = Locate(text_, section, key);
  std::string key_line = std::string(key) + "=" + std::string(value);
  if (place.key_line) {
    std::size_t equals = text_.find('=', place.key_line->begin);
    text_.replace(equals + 1, place.key_line->end - equals - 1, value);
  } else if (place.section_found) {
    std::string inserted = key_line + "\r\n";
    // A last line without a line end gets one before the new key.
    if (place.insert_at > 0 && text_[place.insert_at - 1] != '\n' &&
        text_[place.insert_at - 1] != '\r') {
      inserted.insert(0, "\r\n");
    }
    text_.insert(place.insert_at, inserted);
  } else {
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r') text_ += "\r\n";
    text_.append("[").append(section).append("]\r\n").append(key_line).append("\r\n");
  }
}

void IniFile::RemoveKey(std::string_view section, std::string_view key) {
  const Place place = Locate(text_, section, key);
  if (!place.key_line) return;
  text_.erase(place.key_line->begin, place.key_line->next - place.key_line->begin);
}

void IniFile::Save() const {
  try {
    ReplacingFile file(path_);
    file.Write(text_);
    file.Commit();
  } catch (const FileError&) {
    throw Error("Unable to write to " + path_);
  }
}

}  // namespace velmora
