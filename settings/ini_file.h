// A private-profile (INI) file read once into memory and written back once,
// as the settings of the window and the defaults of the command line use it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The file is read when the object is made and written only by Save, whole,
// through a ReplacingFile, so a write never leaves half a file and two
// programs writing at once never share a temporary file. Section and key
// names match without regard to letter case; every line that WriteString does
// not touch keeps its bytes, other sections and keys included.
//
// Only a regular file of at most kMaxFileSize bytes is read: anything else (a
// FIFO, a link to a device, a larger file) or a file that cannot be read is
// taken as empty, and Save then replaces it with a file of the keys written.
class IniFile {
 public:
  static constexpr std::size_t kMaxValue = 2047;
  static constexpr std::size_t kMaxFileSize = std::size_t{1} << 20;

  // Hears, with a message for the user, when the file is taken as empty
  // although something is there.
  using Notice = std::function<void(const std::string&)>;

  explicit IniFile(std::string path, const Notice& notice = {});

  // The value, or default_value when the file, section or key is missing;
  // at most kMaxValue characters, blanks around it removed.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;
  // The same, but nothing when the file, section or key is missing.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  // Replaces the key's value, or adds the key at the end of its section, or
  // the section with the key at the end of the text; the file is not touched.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Takes the key's line out of its section; nothing when there is none.
  void RemoveKey(std::string_view section, std::string_view key);
  // Writes the text as it now stands over the file. Throws Error "Unable to
  // write to <path>" and leaves the file as it was.
  void Save() const;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string text_;
};

}  // namespace velmora
