// The session every command runs in.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "cli/command.h"
#include "cli/password_prompt.h"
#include "settings/ini_file.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

std::string WorkFolderOf(const std::string& work_dir) {
  std::string folder = work_dir.empty() ? std::filesystem::current_path().string() : work_dir;
  if (folder.find_last_of(kPathSeparators) != folder.size() - 1) folder += kPathSeparator;
  return folder;
}

HostLogin LoginFor(const GlobalOptions& options, const std::string& work_folder) {
  IniFile settings(work_folder + "Velmora.ini");
  HostLogin login;
  login.host = options.host.empty() ? settings.ReadString("PARAMS", "Sistema", "") : options.host;
  login.user = options.user.empty() ? settings.ReadString("PARAMS", "Utente", "") : options.user;
  if (login.host.empty()) throw UsageError("No host: give --host or set Sistema in Velmora.ini.");
  if (login.user.empty()) throw UsageError("No user: give --user or set Utente in Velmora.ini.");
  if (const char* password = std::getenv("VELMORA_PASSWORD")) {
    login.password = password;
  } else if (auto asked = AskPassword("Password for " + login.user + "@" + login.host + ": ")) {
    login.password = *asked;
  } else {
    throw UsageError("No password: set VELMORA_PASSWORD or run on a terminal.");
  }
  return login;
}

}  // namespace

Session::Session(const GlobalOptions& options)
    : work_folder(WorkFolderOf(options.work_dir)), login(LoginFor(options, work_folder)) {
  if (options.trace) {
    connection.Client().SetTrace([](std::string_view line) { std::cerr << line << std::endl; });
  }
}

void PrintLine(const std::string& line) {
  std::cerr << line << std::endl;
}

}  // namespace velmora
