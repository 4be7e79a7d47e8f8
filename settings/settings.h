// Velmora.ini in the work folder: the window's remembered fields (host, user,
// the libraries and files of the four operation tabs and the two lists), and the
// one loader of the connection profile, with the values that velmora-cli's
// options or the window's controls give in place of the file's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/connection_profile.h"
#include "settings/ini_file.h"

namespace velmora {

inline constexpr std::string_view kSettingsSection = "PARAMS";

// How GetData and SetData move a file's records: as text lines (Testo, also
// when the key is missing or empty) or as CSV.
inline constexpr std::string_view kFormatKey = "Formato";
inline constexpr std::string_view kFormatText = "Testo";
inline constexpr std::string_view kFormatCsv = "CSV";

// The keys in the order they are read and written: host, user, the Get Files
// library and file, the Put Files library and file, the format of GetData
// and SetData.
inline constexpr std::array<std::string_view, 7> kSettingsKeys = {
    kHostKey, kUserKey, "Lib", "File", "LibDest", "FileDest", kFormatKey};

// Whether a format value of the settings file at path is CSV: Testo, CSV, or
// empty for Testo. Throws ProfileValueError otherwise:
// "Settings file "<path>": Formato=csv is not allowed; Formato takes Testo or CSV."
bool ParseCsvFormat(std::string_view text, std::string_view path);

// The fields the window also remembers, read when it opens and written when
// it closes: the GetData and SetData tabs' libraries and files.
inline constexpr std::array<std::string_view, 4> kRememberedKeys = {"LibData", "FileData",
                                                                    "LibSData", "FileSData"};
// The multi-line fields remembered, each in a section of its own with a key
// a line, numbered from 1 ("1=ORD001", "2=CUSTINQ") and ended by the first
// number missing: the Get Files member list and the Put Files list.
inline constexpr std::array<std::string_view, 2> kRememberedLists = {"MEMBRI", "FILESDEST"};
// A list whose lines take more room than this in the file is not
// remembered, so that the file stays far below the size it is read up to.
inline constexpr std::size_t kMaxRememberedList = 256 * 1024;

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

// For each key in turn: puts its value into the field, the field's text as
// the default, and the field's text back into settings, so that once
// settings is saved the file holds all seven keys.
void LoadSettings(IniFile& settings, SettingsFields& fields);

// Puts the seven fields' texts into their keys, in order.
void SaveSettings(IniFile& settings, const SettingsFields& fields);

// Puts each remembered field's value into it, a list's lines joined by
// "\n"; a field whose key or section is missing keeps its text.
void LoadRemembered(const IniFile& settings, SettingsFields& fields);
// Puts the remembered fields into settings: the keys in section PARAMS, and
// each list's lines (one final empty line not counting) into its section,
// which holds nothing more; a list beyond kMaxRememberedList as an empty
// one.
void SaveRemembered(IniFile& settings, const SettingsFields& fields);

// The values that take the place of the file's: velmora-cli's options, the
// window's controls. Each is checked already (connection_profile.h).
struct ProfileOverrides {
  std::optional<std::string> host{};
  std::optional<std::string> user{};
  std::optional<bool> passive{};
  std::optional<bool> tls{};
  std::optional<std::string> ca_file{};  // a path to open as it is
  std::optional<std::uint16_t> ccsid{};
  std::optional<int> connections{};
  std::optional<bool> source_dates{};
};

// What the loader does with a value of the file that its key does not allow:
// refuse it (velmora-cli, before it connects), or take the safe side and say
// so (the window, which shows the message and saves what its controls show):
// Passivo off, TLS on, the host's own CCSID, one connection, source dates
// kept.
enum class InvalidSetting { kRefuse, kSafeSide };

struct LoadedProfile {
  ConnectionProfile profile;
  // kSafeSide: the message of each value taken on its safe side, in the
  // order of the keys.
  std::vector<std::string> refused;
};

// The one loader of the profile: each value from the override that gives it,
// else from its key in section PARAMS of settings (the key of an overridden
// value is not even read). A missing key gives no host and no user, active
// mode over plain FTP, no CA file, the host's own CCSID, one connection and
// no source dates; an empty CCSID, Connessioni or DateSorgente is as missing. A relative
// CertificatoCA is taken from the work folder (CaFilePath). The password is the caller's to add. A
// value the key does not allow throws ProfileValueError naming the key, or is taken on its safe
// side, as invalid says; an override outside what its key allows throws as RequireValidProfile
// does.
LoadedProfile LoadProfile(const IniFile& settings, const std::string& work_folder,
                          const ProfileOverrides& overrides = {},
                          InvalidSetting invalid = InvalidSetting::kRefuse);

// The profile's keys as the window's controls choose them.
struct ProfileChoices {
  bool passive = false;
  bool tls = false;
  std::string ccsid{};  // the number alone, as given; checked when an operation runs
  int connections = 1;
  bool source_dates = false;
};

// Puts Passivo and TLS (0 or 1), CertificatoCA (as settings holds it: the
// window has no control for it), CCSID, Connessioni and DateSorgente (0 or
// 1) into settings, in that order.
void SaveProfileChoices(IniFile& settings, const ProfileChoices& choices);

// The keys of the choices of what Get Files and Put Files do about a change
// made on the other side: replace it all the same (both), and move only
// what changed (Get Files, and Put Files with the "Dest" key as for its
// library and file).
inline constexpr std::string_view kOverwriteKey = "Sovrascrivi";
inline constexpr std::string_view kChangedOnlyKey = "SoloModificati";
inline constexpr std::string_view kChangedOnlyDestKey = "SoloModificatiDest";

struct SyncChoices {
  bool overwrite = false;
  bool changed_only = false;       // Get Files
  bool changed_only_dest = false;  // Put Files

  bool operator==(const SyncChoices&) const = default;
};

// Each choice from its key of section PARAMS, exactly 0 or 1 as Passivo is
// (missing: off). A value its key does not allow throws ProfileValueError,
// or with kSafeSide is taken as off (overwriting nothing, moving
// everything) and its message goes into refused, in the order of the keys.
SyncChoices LoadSyncChoices(const IniFile& settings, InvalidSetting invalid,
                            std::vector<std::string>& refused);

// Puts Sovrascrivi, SoloModificati and SoloModificatiDest (0 or 1) into
// settings, in that order.
void SaveSyncChoices(IniFile& settings, const SyncChoices& choices);

// The CA file to use: empty stays empty, a relative path is taken from the
// work folder, an absolute one is kept.
std::string CaFilePath(const std::string& work_folder, const std::string& ca_file);

}  // namespace velmora
