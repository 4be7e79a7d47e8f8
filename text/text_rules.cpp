// Shared text and path rules.
#include "text/text_rules.h"

#include <array>

namespace velmora {
namespace {

bool IsTrimmed(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 32);
  // Latin-1 small letters à..þ, except the division sign ÷.
  for (int c = 0xE0; c <= 0xFE; ++c) {
    if (c != 0xF7) table[c] = static_cast<unsigned char>(c - 32);
  }
  table[0x9A] = 0x8A;  // š Š
  table[0x9C] = 0x8C;  // œ Œ
  table[0x9E] = 0x8E;  // ž Ž
  table[0xFF] = 0x9F;  // ÿ Ÿ
  return table;
}

constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

}  // namespace

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

std::size_t MarkerPos(std::string_view text, std::string_view marker) {
  if (text.empty() || marker.empty()) return 0;
  std::size_t found = text.find(marker);
  return found == std::string_view::npos ? 0 : found + 1;
}

std::string_view FixedField(std::string_view line, std::size_t column, std::size_t width) {
  if (column == 0 || line.size() < column) return {};
  return line.substr(column - 1, width);
}

std::string_view FolderPart(std::string_view path) {
  std::size_t last = path.find_last_of(kPathSeparators);
  return last == std::string_view::npos ? std::string_view{} : path.substr(0, last + 1);
}

std::string_view FileNameOf(std::string_view path) {
  return path.substr(FolderPart(path).size());
}

std::string_view ExtensionOf(std::string_view path) {
  std::string_view name = FileNameOf(path);
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::string QuoteParameter(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  quoted += '\'';
  return quoted;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (kUpper[static_cast<unsigned char>(a[i])] != kUpper[static_cast<unsigned char>(b[i])]) {
      return false;
    }
  }
  return true;
}

std::string FileNameKey(std::string_view name, FileNameRule rule) {
  if (rule == FileNameRule::kExact) return std::string(name);
  const std::size_t end = name.find_last_not_of(". ");
  std::string key(name.substr(0, end == std::string_view::npos ? 0 : end + 1));
  for (char& c : key) c = static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
  return key;
}

bool IsWindowsDeviceName(std::string_view name) {
  std::string stem = FileNameKey(name.substr(0, name.find('.')), FileNameRule::kWindows);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  if (stem.size() != 4 || (!stem.starts_with("COM") && !stem.starts_with("LPT"))) return false;
  // 1 to 9, and the superscripts one, two and three of code page 1252.
  const char digit = stem.back();
  return (digit >= '1' && digit <= '9') || digit == '\xB9' || digit == '\xB2' || digit == '\xB3';
}

std::string MessageForDisplay(std::string_view message) {
  std::string shown(message);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

std::string WithVisibleControls(std::string_view text) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if ((code < ' ' && c != '\r' && c != '\n') || code == 0x7F) {
      shown += "\\x";
      shown += kHexDigits[code >> 4];
      shown += kHexDigits[code & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace velmora
