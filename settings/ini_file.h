// A private-profile (INI) file read and written one value at a time, as the
// settings of the window and the defaults of the command line use it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Opening touches nothing. Every call reads the file afresh; WriteString
// rewrites it through a ReplacingFile, so a write never leaves half a file
// and two programs writing at once never share a temporary file. Section and key names match
// without regard to letter case; every other line keeps its bytes.
//
// Only a regular file of at most kMaxFileSize bytes is read: anything else (a
// FIFO, a link to a device, a larger file) or a file that cannot be read is
// taken as empty, and a write then replaces it with a file of the one key.
class IniFile {
 public:
  static constexpr std::size_t kMaxValue = 2047;
  static constexpr std::size_t kMaxFileSize = std::size_t{1} << 20;

  // Hears, with a message for the user, each time the file is taken as empty
  // although something is there.
  using Notice = std::function<void(const std::string&)>;

  explicit IniFile(std::string path, Notice notice = {})
      : path_(std::move(path)), notice_(std::move(notice)) {}

  // The stored value, or default_value when the file, section or key is
  // missing; at most kMaxValue characters, blanks around it removed.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;
  // The same, but nothing when the file, section or key is missing.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  // Throws Error "Unable to write to <path>".
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  const std::string& Path() const { return path_; }

 private:
  std::optional<std::string> ReadFileText() const;

  std::string path_;
  Notice notice_;
};

}  // namespace velmora
