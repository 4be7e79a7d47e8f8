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
#include "operations/session.h"
#include "text/error.h"

namespace velmora {

struct GlobalOptions {
  std::string host;
  std::string user;
  std::string work_dir;
  bool trace = false;
  // Unset: the Passivo, TLS and CertificatoCA keys of Velmora.ini.
  std::optional<bool> passive;
  std::optional<bool> tls;
  std::optional<std::string> ca_file;
  // Unset: the CCSID key of Velmora.ini.
  std::optional<std::string> ccsid;
  // Unset: the Connessioni key of Velmora.ini.
  std::optional<int> connections;
};

// Bad usage found after parsing: shown with the help, exit status 2.
class UsageError : public Error {
 public:
  using Error::Error;
};

// The work folder (with its trailing separator), the login (host, user and
// connection mode from the options or from Velmora.ini, the password from
// VELMORA_PASSWORD or the terminal) and the one connection of the run.
struct Session {
  explicit Session(const GlobalOptions& options);

  std::string work_folder;
  HostLogin login;
  TAS400Connection connection;
};

using CommandRun = std::function<void(Session&)>;
using Commands = std::vector<std::pair<CLI::App*, CommandRun>>;

// A progress line on standard error.
void PrintLine(const std::string& line);

void AddDataCommands(CLI::App& app, Commands& commands);
void AddGetFilesCommand(CLI::App& app, Commands& commands);
void AddMembersCommand(CLI::App& app, Commands& commands);
void AddPutFilesCommand(CLI::App& app, Commands& commands);

}  // namespace velmora
