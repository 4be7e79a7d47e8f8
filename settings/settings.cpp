// Loading and saving the window's remembered fields, and the profile's one
// loader.
#include "settings/settings.h"

#include <filesystem>

namespace velmora {
namespace {

// Reads the profile's checked keys of one settings file.
class ProfileReader {
 public:
  ProfileReader(const IniFile& settings, InvalidSetting invalid, std::vector<std::string>& refused)
      : settings_(settings), invalid_(invalid), refused_(refused) {}

  // given when it holds a value; else missing when the key is, else the
  // key's text through parse, or safe_side for a text that parse refuses,
  // when the loader may take it.
  template <typename Value, typename Parse>
  Value Checked(std::string_view key, const std::optional<Value>& given, Value missing,
                Value safe_side, Parse parse) {
    if (given) return *given;
    const std::optional<std::string> text = settings_.Read(kSettingsSection, key);
    if (!text) return missing;
    try {
      return parse(*text);
    } catch (const ProfileValueError& error) {
      if (invalid_ == InvalidSetting::kRefuse) throw;
      refused_.push_back(error.what());
      return safe_side;
    }
  }

  bool Switch(std::string_view key, const std::optional<bool>& given, bool safe_side) {
    return Checked(key, given, false, safe_side,
                   [&](std::string_view text) { return ParseSwitch(text, key, settings_.Path()); });
  }

  std::string Text(std::string_view key, const std::optional<std::string>& given) const {
    return given ? *given : settings_.ReadString(kSettingsSection, key, "");
  }

 private:
  const IniFile& settings_;
  InvalidSetting invalid_;
  std::vector<std::string>& refused_;
};

}  // namespace

bool ParseCsvFormat(std::string_view text, std::string_view path) {
  if (text.empty() || text == kFormatText) return false;
  if (text == kFormatCsv) return true;
  throw ProfileValueError("Settings file \"" + std::string(path) +
                          "\": " + std::string(kFormatKey) + "=" + std::string(text) +
                          " is not allowed; " + std::string(kFormatKey) + " takes " +
                          std::string(kFormatText) + " or " + std::string(kFormatCsv) + ".");
}

std::string SettingsPath(const std::string& work_folder) {
  return work_folder + "Velmora.ini";
}

void LoadSettings(IniFile& settings, SettingsFields& fields) {
  for (std::string_view key : kSettingsKeys) {
    fields.SetFieldText(key, settings.ReadString(kSettingsSection, key, fields.FieldText(key)));
    settings.WriteString(kSettingsSection, key, fields.FieldText(key));
  }
}

void SaveSettings(IniFile& settings, const SettingsFields& fields) {
  for (std::string_view key : kSettingsKeys) {
    settings.WriteString(kSettingsSection, key, fields.FieldText(key));
  }
}

namespace {

std::string LineKey(std::size_t number) {
  return std::to_string(number);
}

// The lines of a multi-line field's text; one final empty line does not
// count, empty lines in the middle do.
std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

// The room the lines take as key lines of the file.
std::size_t RoomOf(const std::vector<std::string>& lines) {
  std::size_t room = 0;
  for (std::size_t number = 0; number < lines.size(); ++number) {
    room += LineKey(number + 1).size() + 1 + lines[number].size() + 2;
  }
  return room;
}

}  // namespace

void LoadRemembered(const IniFile& settings, SettingsFields& fields) {
  for (std::string_view key : kRememberedKeys) {
    if (const std::optional<std::string> value = settings.Read(kSettingsSection, key)) {
      fields.SetFieldText(key, *value);
    }
  }
  for (std::string_view section : kRememberedLists) {
    std::optional<std::string> text;
    for (std::size_t number = 1;; ++number) {
      const std::optional<std::string> line = settings.Read(section, LineKey(number));
      if (!line) break;
      text = text ? *text + "\n" + *line : *line;
    }
    if (text) fields.SetFieldText(section, *text);
  }
}

void SaveRemembered(IniFile& settings, const SettingsFields& fields) {
  for (std::string_view key : kRememberedKeys) {
    settings.WriteString(kSettingsSection, key, fields.FieldText(key));
  }
  for (std::string_view section : kRememberedLists) {
    std::vector<std::string> lines = TextLines(fields.FieldText(section));
    if (RoomOf(lines) > kMaxRememberedList) lines.clear();
    for (std::size_t number = 0; number < lines.size(); ++number) {
      settings.WriteString(section, LineKey(number + 1), lines[number]);
    }
    // The lines of a longer list before go, so that none comes back later.
    for (std::size_t number = lines.size() + 1; settings.Read(section, LineKey(number)); ++number) {
      settings.RemoveKey(section, LineKey(number));
    }
  }
}

LoadedProfile LoadProfile(const IniFile& settings, const std::string& work_folder,
                          const ProfileOverrides& overrides, InvalidSetting invalid) {
  LoadedProfile loaded;
  ProfileReader reader(settings, invalid, loaded.refused);
  ConnectionProfile& profile = loaded.profile;
  profile.host = reader.Text(kHostKey, overrides.host);
  profile.user = reader.Text(kUserKey, overrides.user);
  // A switch's safe side: TLS=yes may well have meant a password not sent in
  // clear, and active mode is the dialogue every host knows.
  profile.passive = reader.Switch(kPassiveKey, overrides.passive, false);
  profile.tls = reader.Switch(kTlsKey, overrides.tls, true);
  profile.ca_file =
      overrides.ca_file ? *overrides.ca_file : CaFilePath(work_folder, reader.Text(kCaFileKey, {}));
  profile.ccsid = reader.Checked(
      kCcsidKey, overrides.ccsid, std::uint16_t{0}, std::uint16_t{0}, [&](std::string_view text) {
        try {
          return ParseCcsid(text);
        } catch (const ProfileValueError& error) {
          throw ProfileValueError("Settings file \"" + settings.Path() + "\", key " +
                                  std::string(kCcsidKey) + ": " + error.what());
        }
      });
  profile.connections =
      reader.Checked(kConnectionsKey, overrides.connections, 1, 1, [](std::string_view text) {
        return ParseConnectionCount(text, SettingName(kConnectionsKey));
      });
  // Its safe side keeps the dates: DateSorgente=yes may well have asked for
  // them, and they are never dropped on a guess.
  profile.source_dates = reader.Checked(
      kSourceDatesKey, overrides.source_dates, false, true, [&](std::string_view text) {
        return !text.empty() && ParseSwitch(text, kSourceDatesKey, settings.Path());
      });
  RequireValidProfile(profile);
  return loaded;
}

void SaveProfileChoices(IniFile& settings, const ProfileChoices& choices) {
  settings.WriteString(kSettingsSection, kPassiveKey, choices.passive ? "1" : "0");
  settings.WriteString(kSettingsSection, kTlsKey, choices.tls ? "1" : "0");
  // Written back, so that the key is there for the user to fill in.
  settings.WriteString(kSettingsSection, kCaFileKey,
                       settings.ReadString(kSettingsSection, kCaFileKey, ""));
  settings.WriteString(kSettingsSection, kCcsidKey, choices.ccsid);
  settings.WriteString(kSettingsSection, kConnectionsKey, std::to_string(choices.connections));
  settings.WriteString(kSettingsSection, kSourceDatesKey, choices.source_dates ? "1" : "0");
}

SyncChoices LoadSyncChoices(const IniFile& settings, InvalidSetting invalid,
                            std::vector<std::string>& refused) {
  ProfileReader reader(settings, invalid, refused);
  SyncChoices choices;
  choices.overwrite = reader.Switch(kOverwriteKey, {}, false);
  choices.changed_only = reader.Switch(kChangedOnlyKey, {}, false);
  choices.changed_only_dest = reader.Switch(kChangedOnlyDestKey, {}, false);
  return choices;
}

void SaveSyncChoices(IniFile& settings, const SyncChoices& choices) {
  settings.WriteString(kSettingsSection, kOverwriteKey, choices.overwrite ? "1" : "0");
  settings.WriteString(kSettingsSection, kChangedOnlyKey, choices.changed_only ? "1" : "0");
  settings.WriteString(kSettingsSection, kChangedOnlyDestKey,
                       choices.changed_only_dest ? "1" : "0");
}

std::string CaFilePath(const std::string& work_folder, const std::string& ca_file) {
  if (ca_file.empty() || std::filesystem::path(ca_file).has_root_directory()) return ca_file;
  return work_folder + ca_file;
}

}  // namespace velmora
