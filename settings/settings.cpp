// Loading and saving the window's remembered fields.
#include "settings/settings.h"

#include "settings/ini_file.h"
#include "text/error.h"
#include "text/local_file.h"

namespace velmora {

std::string SettingsPath(const std::string& work_folder) {
  return work_folder + "Velmora.ini";
}

void LoadSettings(const std::string& work_folder, SettingsFields& fields) {
  const std::string path = SettingsPath(work_folder);
  if (!FileExists(path)) {
    try {
      FileWriter(path).Close();
    } catch (const FileError&) {
      // The first write reports an unusable path.
    }
  }
  IniFile settings(path);
  for (std::string_view key : kSettingsKeys) {
    fields.SetFieldText(key, settings.ReadString(kSettingsSection, key, fields.FieldText(key)));
    settings.WriteString(kSettingsSection, key, fields.FieldText(key));
  }
}

void SaveSettings(const std::string& work_folder, const SettingsFields& fields) {
  IniFile settings(SettingsPath(work_folder));
  for (std::string_view key : kSettingsKeys) {
    settings.WriteString(kSettingsSection, key, fields.FieldText(key));
  }
}

}  // namespace velmora
