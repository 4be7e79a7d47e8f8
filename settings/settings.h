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

// Reads the file once; for each key in turn puts its value into the field,
// the field's text as the default, and the field's text back; then writes the
// file once, so that after the first run it holds all six keys. A file that
// cannot be written throws Error "Unable to write to <path>" once every field
// has its value.
void LoadSettings(const std::string& work_folder, SettingsFields& fields);

// Writes the six fields' texts to their keys, in order, in one write of the
// file; throws as LoadSettings.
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

// How many connections Get Files and Put Files use, kept in the key
// Connessioni of section PARAMS: 1 to kMaxConnectionCount.
inline constexpr std::string_view kConnectionsKey = "Connessioni";
inline constexpr int kMaxConnectionCount = 8;

// The number a Connessioni value gives: empty is 1, "1" to "8" their number.
// Anything else throws Error naming the key, the allowed values and value.
int ParseConnectionCount(std::string_view value);
// Connessioni as ParseConnectionCount reads it; a missing key or file is 1.
int LoadConnectionCount(const std::string& work_folder);
// Writes Connessioni; throws as SaveSettings.
void SaveConnectionCount(const std::string& work_folder, int count);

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

// The CCSID of the local files, in the key CCSID of section PARAMS: the number
// alone, as the user chose it, or empty (a missing key reads as empty) for the
// host's own ASCII CCSID. Read and written as text; ParseCcsid checks it.
std::string LoadCcsidSetting(const std::string& work_folder);
// Throws as SaveSettings.
void SaveCcsidSetting(const std::string& work_folder, const std::string& ccsid);

}  // namespace velmora
