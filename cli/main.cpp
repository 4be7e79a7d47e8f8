// velmora-cli: runs one operation per call, the same operation code as the
// window, against the host named by --host or by the Sistema key of
// Velmora.ini in the work folder.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "cli/password_prompt.h"
#include "host/as400_connection.h"
#include "operations/data_transfer.h"
#include "settings/ini_file.h"
#include "text/error.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

struct Invocation {
  std::string host;
  std::string user;
  std::string work_dir;
  bool trace = false;
  std::string lib;
  std::string file;
};

class UsageError : public Error {
 public:
  using Error::Error;
};

std::string WorkFolderOf(const std::string& work_dir) {
  std::string folder = work_dir.empty() ? std::filesystem::current_path().string() : work_dir;
  if (folder.find_last_of(kPathSeparators) != folder.size() - 1) folder += kPathSeparator;
  return folder;
}

HostLogin LoginFor(const Invocation& invocation, const std::string& work_folder) {
  IniFile settings(work_folder + "Velmora.ini");
  HostLogin login;
  login.host =
      invocation.host.empty() ? settings.ReadString("PARAMS", "Sistema", "") : invocation.host;
  login.user =
      invocation.user.empty() ? settings.ReadString("PARAMS", "Utente", "") : invocation.user;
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

void PrintLine(const std::string& line) {
  std::cerr << line << std::endl;
}

std::string LocalName(const Invocation& invocation) {
  return invocation.lib + kPathSeparator + invocation.file + ".DATA";
}

int Run(const std::string& command, const Invocation& invocation) {
  const std::string work_folder = WorkFolderOf(invocation.work_dir);
  const HostLogin login = LoginFor(invocation, work_folder);
  TAS400Connection connection;
  if (invocation.trace)
    connection.Client().SetTrace([](std::string_view line) { std::cerr << line << std::endl; });
  if (command == "getdata") {
    DataTransferResult result =
        GetData(connection, login, work_folder, invocation.lib, invocation.file, PrintLine);
    PrintLine("GetData " + result.member_path + " -> " + LocalName(invocation) + " (" +
              std::to_string(result.line_count) + " lines)");
  } else {
    DataTransferResult result =
        SetData(connection, login, work_folder, invocation.lib, invocation.file, PrintLine);
    PrintLine("SetData " + LocalName(invocation) + " -> " + result.member_path + " (" +
              std::to_string(result.line_count) + " lines)");
  }
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  using velmora::Invocation;
  Invocation invocation;
  CLI::App app{"Moves IBM i members between the work folder and the host over FTP."};
  app.name("velmora-cli");
  app.add_option("--host", invocation.host, "Host name or address, optionally HOST:PORT");
  app.add_option("--user", invocation.user, "User profile on the host");
  app.add_option("--work-dir", invocation.work_dir, "Work folder (default: current directory)");
  app.add_flag("--trace", invocation.trace, "Show the FTP dialogue on standard error");
  app.footer("The password comes from VELMORA_PASSWORD, else it is asked on the terminal.");
  for (auto [name, help] : {std::pair{"getdata", "Fetch LIB/FILE.FILE into LIB/FILE.DATA"},
                            std::pair{"setdata", "Send LIB/FILE.DATA to LIB/FILE.FILE"}}) {
    CLI::App* sub = app.add_subcommand(name, help);
    sub->add_option("LIB", invocation.lib, "Library")->required();
    sub->add_option("FILE", invocation.file, "Physical file")->required();
  }
  app.require_subcommand(1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    std::cerr << error.what() << "\n\n" << app.help();
    return velmora::kBadUsage;
  }
  try {
    return velmora::Run(app.get_subcommands().front()->get_name(), invocation);
  } catch (const velmora::UsageError& error) {
    std::cerr << error.what() << "\n\n" << app.help();
    return velmora::kBadUsage;
  } catch (const std::exception& error) {
    std::string message = velmora::MessageForDisplay(error.what());
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
      message.pop_back();
    std::cerr << message << std::endl;
    return velmora::kFailed;
  }
}
