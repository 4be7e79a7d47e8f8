// A private-profile (INI) file read and written one value at a time, as the
// settings of the window and the defaults of the command line use it.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Opening touches nothing. Every call reads the file afresh; WriteString
// rewrites it through a temporary file renamed over the old one, so a write
// never leaves half a file. Section and key names match without regard to
// letter case; every other line keeps its bytes.
class IniFile {
 public:
  static constexpr std::size_t kMaxValue = 2047;

  explicit IniFile(std::string path) : path_(std::move(path)) {}

  // The stored value, or default_value when the file, section or key is
  // missing; at most kMaxValue characters, blanks around it removed.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;
  // Throws Error "Unable to write to <path>".
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace velmora
