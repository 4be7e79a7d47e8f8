// The small text and path rules shared by the operations: trimming, marker
// search, fixed-column fields, path parts, quoting of host command parameters
// and letter-case-insensitive comparison.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Path separators of the platform: '\' and ':' on Windows, '/' elsewhere.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\:";
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr std::string_view kPathSeparators = "/";
inline constexpr char kPathSeparator = '/';
#endif

// Removes every character of code 0 to 32 from both ends.
std::string_view Trim(std::string_view text);

// text on one line: every run of CR and LF becomes one blank, and blanks at
// either end go. Host messages come as lines, each ending in CR LF.
std::string OnOneLine(std::string_view text);

// 1-based position of the first exact occurrence of marker in text; 0 when it
// is absent or either text is empty.
std::size_t MarkerPos(std::string_view text, std::string_view marker);

// Characters column to column + width - 1 of line, columns counted from 1;
// what there is of them when the line ends early.
std::string_view FixedField(std::string_view line, std::size_t column, std::size_t width);

// FixedField of a line in UTF-8, its columns counted in characters: a
// character takes as many bytes as its UTF-8 sequence (a byte outside one
// counts as one), and no sequence is split.
std::string_view FixedFieldOfCharacters(std::string_view line, std::size_t column,
                                        std::size_t width);

// Up to and including the last path separator; empty for a bare name.
std::string_view FolderPart(std::string_view path);
// What follows the last path separator.
std::string_view FileNameOf(std::string_view path);
// From the last '.' after the last separator to the end, dot included; empty
// when there is no such dot.
std::string_view ExtensionOf(std::string_view path);

// Wraps text in apostrophes and doubles every apostrophe inside, as a host
// command parameter: it's gives 'it''s'.
std::string QuoteParameter(std::string_view text);

// Equality without regard to letter case, in the Windows ANSI code page
// (1252): ASCII letters and the accented letters of Latin-1 fold together.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
// Negative, zero or positive as a sorts before, with or after b, byte by byte
// after the upper-casing of SameTextIgnoringCase (zero exactly when that
// finds them the same), a text before any longer one that it begins.
int CompareTextIgnoringCase(std::string_view a, std::string_view b);

// How a file system tells file names apart: byte for byte (Linux), or as
// Windows does, letter case ignored and trailing dots and blanks dropped.
enum class FileNameRule { kExact, kWindows };

#ifdef _WIN32
inline constexpr FileNameRule kPlatformFileNames = FileNameRule::kWindows;
#else
inline constexpr FileNameRule kPlatformFileNames = FileNameRule::kExact;
#endif

// The form of a file name under which rule finds the file: two names with the
// same key are one file. kExact: the name itself; kWindows: without trailing
// dots and blanks, letters folded to capitals in code page 1252.
std::string FileNameKey(std::string_view name, FileNameRule rule);

// Whether Windows opens a device instead of a file for name, whatever the
// folder: CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (and the
// superscript-digit COM and LPT names), in any letter case, alone or before
// an extension, blanks and dots at their end ignored ("nul.txt", "COM1.").
bool IsWindowsDeviceName(std::string_view name);

// An error message as it is shown to the user: followed by a period unless it
// is empty or already ends in a character whose code is at most that of '.'
// (such as '.', a blank, '!', ')', ',', '-', CR or LF).
std::string MessageForDisplay(std::string_view message);

// Text from the host made safe to show on a terminal or in a box: every
// control character becomes a visible escape such as \x1b, so that a reply
// cannot carry terminal sequences or overwrite a line: codes 0 to 31 and 127
// but the line ends LF and CR LF (a lone CR is escaped), and the C1 controls,
// as UTF-8 (U+0080 to U+009F, each of their bytes escaped) or as bytes 0x80
// to 0x9F outside UTF-8. Other characters, 8-bit or UTF-8, stay as they are.
std::string WithVisibleControls(std::string_view text);

// A field of tab-separated output: WithVisibleControls, with the backslash
// itself escaped as \\, so that every byte of the output has one reading
// (a tab in a field is \x09, a backslash and x09 is \\x09).
std::string AsTabSeparatedField(std::string_view text);

}  // namespace velmora
