// The window's remembered fields: host, user and the libraries and files of
// the Get Files and Put Files tabs, kept in Velmora.ini in the work folder.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/ini_file.h"
#include "text/error.h"

namespace velmora {

inline constexpr std::string_view kSettingsSection = "PARAMS";

// The keys in the order they are read and written: host, user, the Get Files
// library and file, the Put Files library and file.
inline constexpr std::array<std::string_view, 6> kSettingsKeys = {"Sistema", "Utente",  "Lib",
                                                                  "File",    "LibDest", "FileDest"};

// The fields behind the keys, as the window holds them.
class SettingsFields {
 public:
  virtual std::string FieldText(std::string_view key) const = 0;
  virtual void SetFieldText(std::string_view key, const std::string& text) = 0;

 protected:
  ~SettingsFields() = default;
};

// work_folder + "Velmora.ini".
std::string SettingsPath(const std::string& work_folder);

// Creates an empty settings file when there is none (a failure to create it
// is not reported), then for each key in turn reads it with the field's text
// as default, puts the value into the field and writes the field's text back
// at once, so that after the first run the file holds all six keys. A value
// that cannot be written throws Error "Unable to write to <path>" and leaves
// the later keys neither read nor written.
void LoadSettings(const std::string& work_folder, SettingsFields& fields);

// Writes the six fields' texts to their keys, in order; a failing key throws
// as in LoadSettings and stops the rest.
void SaveSettings(const std::string& work_folder, const SettingsFields& fields);

// A value of the settings file that its key does not allow; what() names the
// file, the key and the value.
class SettingValueError : public Error {
 public:
  using Error::Error;
};

// The value of key in section PARAMS as an integer from min to max, written
// as its decimal digits alone ("1"; not "01", "+1" or "yes"); nothing when
// the key is missing. Any other value, an empty one included, throws
// SettingValueError: Settings file "<path>": TLS=yes is not allowed; TLS
// takes 0 or 1. (For a wider range: "takes 1 to 8".)
std::optional<int> ReadIntegerSetting(const IniFile& settings, std::string_view key, int min,
                                      int max);

// What LoadConnectionSettings does with a value that Passivo or TLS does not
// allow: refuse it (the command line, before it connects), or take the safe
// side (the window, which shows the boxes and writes 0 or 1 back): TLS on,
// Passivo off.
enum class InvalidSetting { kRefuse, kSafeSide };

// How the connection to the host is made: passive data connections, explicit
// TLS, and a PEM file of certificates trusted beside the system's. Kept in
// the keys Passivo, TLS and CertificatoCA of section PARAMS.
struct ConnectionSettings {
  bool passive = false;
  bool tls = false;
  std::string ca_file;
};

// Passivo and TLS hold 0 or 1 (ReadIntegerSetting); a missing key is 0, so
// older files keep active mode over plain FTP. Any other value is refused
// with SettingValueError or taken on its safe side, as invalid says.
// CertificatoCA is returned as stored; see CaFilePath.
ConnectionSettings LoadConnectionSettings(const std::string& work_folder,
                                          InvalidSetting invalid = InvalidSetting::kSafeSide);
// Writes the three keys (0 or 1, and the path as given); throws as
// SaveSettings.
void SaveConnectionSettings(const std::string& work_folder, const ConnectionSettings& settings);

// The CA file to use: empty stays empty, a relative path is taken from the
// work folder, an absolute one is kept.
std::string CaFilePath(const std::string& work_folder, const std::string& ca_file);

// What a login takes from Velmora.ini where nothing else gives it: host
// (Sistema) and user (Utente), and the connection settings with the CA file
// already made a path to open (CaFilePath), invalid values of Passivo and TLS
// refused or taken on their safe side as LoadConnectionSettings does. notice
// hears, once per read, a file that is there but taken as empty.
struct LoginDefaults {
  std::string host;
  std::string user;
  ConnectionSettings connection;
};
LoginDefaults LoadLoginDefaults(const std::string& work_folder,
                                std::function<void(const std::string&)> notice = {},
                                InvalidSetting invalid = InvalidSetting::kSafeSide);

}  // namespace velmora
