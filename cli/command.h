// What the commands of velmora-cli share: the global options, the session
// they run in (work folder, login, connection) and how each command is added.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/as400_connection.h"
#include "operations/run.h"
#include "operations/session.h"
#include "settings/settings.h"
#include "text/error.h"

namespace velmora {

struct GlobalOptions {
  // What the options give of the profile in place of Velmora.ini's keys.
  ProfileOverrides profile;
  std::string work_dir;
  bool trace = false;
};

// Bad usage found after parsing: shown with the help, exit status 2.
class UsageError : public Error {
 public:
  using Error::Error;
};

// The work folder (with its trailing separator), Velmora.ini as read once
// from it, the login (the profile from the options or from the settings, the
// password from VELMORA_PASSWORD or the terminal) and the run that every
// operation is given, with the trace of --trace.
struct Session {
  explicit Session(const GlobalOptions& options);

  std::string work_folder;
  IniFile settings;
  ConnectionProfile login;
  Run run;
};

// Sovrascrivi, SoloModificati and SoloModificatiDest of the session's
// Velmora.ini; a value their keys do not allow throws ProfileValueError.
SyncChoices SyncChoicesOf(const Session& session);

using CommandRun = std::function<void(Session&)>;
using Commands = std::vector<std::pair<CLI::App*, CommandRun>>;

// A progress line on standard error.
void PrintLine(const std::string& line);

void AddDataCommands(CLI::App& app, Commands& commands);
void AddFieldsCommand(CLI::App& app, Commands& commands);
void AddGetFilesCommand(CLI::App& app, Commands& commands);
void AddMembersCommand(CLI::App& app, Commands& commands);
void AddPutFilesCommand(CLI::App& app, Commands& commands);
void AddStatusCommand(CLI::App& app, Commands& commands);

}  // namespace velmora
