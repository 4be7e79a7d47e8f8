// Shared text and path rules.
#include "text/text_rules.h"

#include <array>

namespace velmora {
namespace {

// Bytes of 0x80 and up are never trimmed: the unsigned cast keeps them above ' '.
bool IsTrimmed(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> table{};
  // Every code first maps to itself, so digits, signs and all bytes not set below compare as they
  // are.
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

// A break only sets in_break. The blank goes in before the next character, and only if text came
// before, so breaks at either end add none. "a \r\nb\n" gives "a  b": blanks beside a break stay.
std::string OnOneLine(std::string_view text) {
  std::string line;
  bool in_break = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      in_break = true;
      continue;
    }
    if (in_break && !line.empty()) line += ' ';
    in_break = false;
    line += c;
  }
  return std::string(Trim(line));
}

std::size_t MarkerPos(std::string_view text, std::string_view marker) {
  if (text.empty() || marker.empty()) return 0;
  std::size_t found = text.find(marker);
  // The +1 makes the position 1-based, which frees 0 to mean absent: marker "c" in "abc" gives 3.
  return found == std::string_view::npos ? 0 : found + 1;
}

namespace {

// The length of the UTF-8 sequence of two to four bytes at the start of
// text, 0 when none starts there (overlong forms and surrogates are none).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // text must not be empty: its first byte is read unchecked.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  // The allowed range of the second byte narrows for E0 and F0 (overlong forms), ED (surrogates)
  // and F4 (past U+10FFFF).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string_view FixedField(std::string_view line, std::size_t column, std::size_t width) {
  // For "ABCDE", column 4 with width 5 gives "DE", since substr stops at the end; column 6 gives
  // an empty view.
  if (column == 0 || line.size() < column) return {};
  return line.substr(column - 1, width);
}

std::string_view FixedFieldOfCharacters(std::string_view line, std::size_t column,
                                        std::size_t width) {
  const auto after = [&](std::size_t at) {
    const std::size_t length = Utf8SequenceLength(line.substr(at));
    return at + (length == 0 ? 1 : length);
  };
  std::size_t start = 0;
  // Steps over column - 1 characters. For "é1" (bytes C3 A9 31), column 2 moves start to byte 2,
  // and width 1 then yields "1".
  for (std::size_t position = 1; position < column && start < line.size(); ++position) {
    start = after(start);
  }
  if (column == 0 || start >= line.size()) return {};
  std::size_t end = start;
  for (std::size_t taken = 0; taken < width && end < line.size(); ++taken) end = after(end);
  return line.substr(start, end - start);
}

std::string_view FolderPart(std::string_view path) {
  // On Windows ':' is a separator too, so "C:name" splits into "C:" and "name".
  std::size_t last = path.find_last_of(kPathSeparators);
  return last == std::string_view::npos ? std::string_view{} : path.substr(0, last + 1);
}

std::string_view FileNameOf(std::string_view path) {
  return path.substr(FolderPart(path).size());
}

std::string_view ExtensionOf(std::string_view path) {
  std::string_view name = FileNameOf(path);
  // Searched in the file name only, so a dot in a folder is ignored. "a.tar.gz" gives ".gz", and
  // ".profile" is all extension.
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
  // Folding maps one byte to one byte, so texts of different lengths can never match.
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
  // Trailing dots and blanks go before folding. "Read Me. ." gives "READ ME", and a name of only
  // dots and blanks gives an empty key.
  const std::size_t end = name.find_last_not_of(". ");
  std::string key(name.substr(0, end == std::string_view::npos ? 0 : end + 1));
  for (char& c : key) c = static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
  return key;
}

bool IsWindowsDeviceName(std::string_view name) {
  // Only the part before the first dot counts, so "nul.txt" and "COM1 .log" reduce to NUL and
  // COM1.
  std::string stem = FileNameKey(name.substr(0, name.find('.')), FileNameRule::kWindows);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  if (stem.size() != 4 || (!stem.starts_with("COM") && !stem.starts_with("LPT"))) return false;
  // 1 to 9, and the superscripts one, two and three of code page 1252.
  const char digit = stem.back();
  // kUpper leaves these three bytes unchanged, so they survive the folding of FileNameKey.
  return (digit >= '1' && digit <= '9') || digit == '\xB9' || digit == '\xB2' || digit == '\xB3';
}

int CompareTextIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    // Compared as folded unsigned bytes, so 'a' against 'B' gives 'A' - 'B' = -1, and bytes of
    // 0x80 and up sort after ASCII.
    const int difference =
        kUpper[static_cast<unsigned char>(a[i])] - kUpper[static_cast<unsigned char>(b[i])];
    if (difference != 0) return difference;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string MessageForDisplay(std::string_view message) {
  std::string shown(message);
  // The unsigned compare puts letters, digits and every byte of 0x80 and up above '.', so a
  // message ending in any of them gets a period.
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

namespace {

void AppendEscape(std::string& shown, unsigned char code) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  shown += "\\x";
  shown += kHexDigits[code >> 4];
  shown += kHexDigits[code & 0xF];
}

std::string Visible(std::string_view text, bool escape_backslash) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (code >= 0x80) {
      // A character of UTF-8 text is shown as it is, but for the C1
      // controls U+0080 to U+009F; a byte outside UTF-8 is text of an
      // 8-bit character set, where 0x80 to 0x9F are the C1 controls.
      if (const std::size_t length = Utf8SequenceLength(text.substr(i)); length != 0) {
        // A lead byte C2 with a second byte up to 9F is U+0080 to U+009F. The length is at least 2
        // here, so text[i + 1] exists. U+0085 is shown as \xc2\x85.
        const bool c1 = code == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        for (std::size_t j = 0; j < length; ++j) {
          if (c1) {
            AppendEscape(shown, static_cast<unsigned char>(text[i + j]));
          } else {
            shown += text[i + j];
          }
        }
        // One less than the length, because the loop's ++i moves past the last byte.
        i += length - 1;
      } else if (code <= 0x9F) {
        AppendEscape(shown, code);
      } else {
        shown += text[i];
      }
    } else if (code == '\\' && escape_backslash) {
      shown += "\\\\";
    } else if (code == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      shown += "\r\n";
      ++i;
    } else if ((code < ' ' && code != '\n') || code == 0x7F) {
      AppendEscape(shown, code);
    } else {
      shown += text[i];
    }
  }
  return shown;
}

}  // namespace

std::string WithVisibleControls(std::string_view text) {
  return Visible(text, false);
}

std::string AsTabSeparatedField(std::string_view text) {
  return Visible(text, true);
}

}  // namespace velmora
