// Loading and saving the window's remembered fields.
#include "settings/settings.h"

#include <filesystem>

#include "text/error.h"

namespace velmora {

std::string SettingsPath(const std::string& work_folder) {
  return work_folder + "Velmora.ini";
}

void LoadSettings(const std::string& work_folder, SettingsFields& fields) {
  IniFile settings(SettingsPath(work_folder));
  for (std::string_view key : kSettingsKeys) {
    fields.SetFieldText(key, settings.ReadString(kSettingsSection, key, fields.FieldText(key)));
    settings.WriteString(kSettingsSection, key, fields.FieldText(key));
  }
  settings.Save();
}

void SaveSettings(const std::string& work_folder, const SettingsFields& fields) {
  IniFile settings(SettingsPath(work_folder));
  for (std::string_view key : kSettingsKeys) {
    settings.WriteString(kSettingsSection, key, fields.FieldText(key));
  }
  settings.Save();
}

namespace {

constexpr std::string_view kPassiveKey = "Passivo";
constexpr std::string_view kTlsKey = "TLS";
constexpr std::string_view kCaFileKey = "CertificatoCA";
constexpr std::string_view kCcsidKey = "CCSID";

bool ReadSwitch(const IniFile& settings, std::string_view key, InvalidSetting invalid,
                bool safe_side) {
  try {
    return ReadIntegerSetting(settings, key, 0, 1).value_or(0) == 1;
  } catch (const SettingValueError&) {
    if (invalid == InvalidSetting::kRefuse) throw;
    return safe_side;
  }
}

}  // namespace

std::optional<int> ReadIntegerSetting(const IniFile& settings, std::string_view key, int min,
                                      int max) {
  const std::optional<std::string> value = settings.Read(kSettingsSection, key);
  if (!value) return std::nullopt;
  for (int allowed = min; allowed <= max; ++allowed) {
    if (*value == std::to_string(allowed)) return allowed;
  }
  const std::string range =
      std::to_string(min) + (max == min + 1 ? " or " : " to ") + std::to_string(max);
  throw SettingValueError("Settings file \"" + settings.Path() + "\": " + std::string(key) + "=" +
                          *value + " is not allowed; " + std::string(key) + " takes " + range +
                          ".");
}

ConnectionSettings LoadConnectionSettings(const std::string& work_folder, InvalidSetting invalid) {
  const IniFile settings(SettingsPath(work_folder));
  ConnectionSettings connection;
  connection.passive = ReadSwitch(settings, kPassiveKey, invalid, false);
  connection.tls = ReadSwitch(settings, kTlsKey, invalid, true);
  connection.ca_file = settings.ReadString(kSettingsSection, kCaFileKey, "");
  return connection;
}

void SaveConnectionSettings(const std::string& work_folder, const ConnectionSettings& connection) {
  IniFile settings(SettingsPath(work_folder));
  settings.WriteString(kSettingsSection, kPassiveKey, connection.passive ? "1" : "0");
  settings.WriteString(kSettingsSection, kTlsKey, connection.tls ? "1" : "0");
  settings.WriteString(kSettingsSection, kCaFileKey, connection.ca_file);
  settings.Save();
}

int ParseConnectionCount(std::string_view value) {
  if (value.empty()) return 1;
  if (value.size() == 1 && value[0] >= '1' && value[0] < '1' + kMaxConnectionCount) {
    return value[0] - '0';
  }
  throw Error("The setting " + std::string(kConnectionsKey) +
              " in Velmora.ini must be a number from 1 to " + std::to_string(kMaxConnectionCount) +
              ", not \"" + std::string(value) + "\".");
}

int LoadConnectionCount(const std::string& work_folder) {
  const IniFile settings(SettingsPath(work_folder));
  return ParseConnectionCount(settings.ReadString(kSettingsSection, kConnectionsKey, ""));
}

void SaveConnectionCount(const std::string& work_folder, int count) {
  IniFile settings(SettingsPath(work_folder));
  settings.WriteString(kSettingsSection, kConnectionsKey, std::to_string(count));
  settings.Save();
}

std::string CaFilePath(const std::string& work_folder, const std::string& ca_file) {
  if (ca_file.empty() || std::filesystem::path(ca_file).has_root_directory()) return ca_file;
  return work_folder + ca_file;
}

LoginDefaults LoadLoginDefaults(const std::string& work_folder,
                                std::function<void(const std::string&)> notice,
                                InvalidSetting invalid) {
  const IniFile settings(SettingsPath(work_folder), std::move(notice));
  LoginDefaults defaults;
  defaults.host = settings.ReadString(kSettingsSection, kSettingsKeys[0], "");
  defaults.user = settings.ReadString(kSettingsSection, kSettingsKeys[1], "");
  defaults.connection = LoadConnectionSettings(work_folder, invalid);
  defaults.connection.ca_file = CaFilePath(work_folder, defaults.connection.ca_file);
  return defaults;
}

std::string LoadCcsidSetting(const std::string& work_folder) {
  return IniFile(SettingsPath(work_folder)).ReadString(kSettingsSection, kCcsidKey, "");
}

void SaveCcsidSetting(const std::string& work_folder, const std::string& ccsid) {
  IniFile settings(SettingsPath(work_folder));
  settings.WriteString(kSettingsSection, kCcsidKey, ccsid);
  settings.Save();
}

}  // namespace velmora
