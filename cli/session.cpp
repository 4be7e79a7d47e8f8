// The session every command runs in.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "cli/command.h"
#include "cli/password_prompt.h"
#include "settings/settings.h"
#include "text/local_file.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

std::string WorkFolderOf(const std::string& work_dir) {
  return WithTrailingSeparator(work_dir.empty() ? std::filesystem::current_path().string()
                                                : work_dir);
}

IniFile SettingsOf(const std::string& work_folder) {
  return IniFile(SettingsPath(work_folder), [](const std::string& message) {
    std::cerr << WithVisibleControls(message) << std::endl;
  });
}

ConnectionProfile LoginFor(const GlobalOptions& options, const IniFile& settings,
                           const std::string& work_folder) {
  // A value that its key does not allow is refused before the password is
  // asked for and before anything is sent: TLS=yes once meant a password
  // sent in clear.
  ConnectionProfile login = LoadProfile(settings, work_folder, options.profile).profile;
  if (login.host.empty()) throw UsageError("No host: give --host or set Sistema in Velmora.ini.");
  if (login.user.empty()) throw UsageError("No user: give --user or set Utente in Velmora.ini.");
  // An empty password is refused before anything is sent: the host would
  // count the sign-on it refuses, and enough of them disable the profile.
  if (const char* password = std::getenv("VELMORA_PASSWORD")) {
    login.password = password;
    if (login.password.empty()) {
      throw UsageError("VELMORA_PASSWORD is empty: an empty password is not sent to the host.");
    }
  } else if (auto asked = AskPassword("Password for " + login.user + "@" + login.host + ": ")) {
    login.password = *asked;
    if (login.password.empty()) {
      throw UsageError("No password typed: an empty password is not sent to the host.");
    }
  } else {
    throw UsageError("No password: set VELMORA_PASSWORD or run on a terminal.");
  }
  return login;
}

}  // namespace

namespace {

// Reply lines are the host's text: shown with their control characters as
// escapes, so that a reply cannot drive the terminal.
Run::Trace TraceOf(const GlobalOptions& options) {
  if (!options.trace) return {};
  return [](std::string_view line) { std::cerr << WithVisibleControls(line) << std::endl; };
}

}  // namespace

Session::Session(const GlobalOptions& options)
    : work_folder(WorkFolderOf(options.work_dir)),
      settings(SettingsOf(work_folder)),
      login(LoginFor(options, settings, work_folder)),
      run({}, TraceOf(options)) {}

SyncChoices SyncChoicesOf(const Session& session) {
  std::vector<std::string> refused;
  return LoadSyncChoices(IniFile(SettingsPath(session.work_folder)), InvalidSetting::kRefuse,
                         refused);
}

void PrintLine(const std::string& line) {
  std::cerr << line << std::endl;
}

}  // namespace velmora
