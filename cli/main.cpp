// velmora-cli: runs one operation per call, the same operation code as the
// window, against the host named by --host or by the Sistema key of
// Velmora.ini in the work folder. Exit status 0 when done, 1 when the
// operation fails (its message on standard error, as the window shows it),
// 2 for bad usage.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>

#include "cli/command.h"
#include "cli/interruption.h"
#include "cli/standard_output.h"
#include "settings/settings.h"
#include "text/program_version.h"
#include "text/text_rules.h"

namespace {

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// The message may carry a host reply's text: its control characters are
// shown as escapes so that it cannot drive the terminal.
void PrintFailure(const std::exception& error) {
  std::string message = velmora::WithVisibleControls(velmora::MessageForDisplay(error.what()));
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  std::cerr << message << std::endl;
}

// Runs the command with the interruptions cancelling its run. Interrupted,
// the program says so and exits with the interruption's status, once the
// operation has ended as a cancel does and left no temporary file.
int RunInterruptibly(const velmora::CommandRun& command, velmora::Session& session) {
  const velmora::Interruption interruption(session.run);
  const auto interrupted = [&] {
    std::cerr << "Interrupted by " << interruption.Name() << "." << std::endl;
    return interruption.ExitStatus();
  };
  try {
    command(session);
  } catch (...) {
    if (interruption.Came()) return interrupted();
    throw;
  }
  if (interruption.Came()) return interrupted();
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  velmora::GlobalOptions options;
  velmora::ProfileOverrides& profile = options.profile;
  CLI::App app{"Moves IBM i members between the work folder and the host over FTP."};
  app.name("velmora-cli");
  app.set_version_flag("--version", "velmora-cli " + std::string(velmora::ProgramVersion()),
                       "Show the program's version and exit");
  app.add_option_function<std::string>(
      "--host", [&](const std::string& host) { profile.host = host; },
      "Host name or address, optionally HOST:PORT");
  app.add_option_function<std::string>(
      "--user", [&](const std::string& user) { profile.user = user; }, "User profile on the host");
  app.add_option("--work-dir", options.work_dir, "Work folder (default: current directory)");
  app.add_flag("--trace", options.trace, "Show the FTP dialogue on standard error");
  app.add_flag_callback(
      "--passive", [&] { profile.passive = true; },
      "Passive data connections (PASV); default: Passivo in Velmora.ini");
  app.add_flag_callback(
      "--no-passive", [&] { profile.passive = false; }, "Active data connections (PORT)");
  app.add_flag_callback(
      "--tls", [&] { profile.tls = true; }, "Explicit FTP over TLS; default: TLS in Velmora.ini");
  app.add_flag_callback(
      "--no-tls", [&] { profile.tls = false; }, "Plain FTP");
  // A file named on the command line is taken from the current folder, as
  // every path there; the one in Velmora.ini from the work folder.
  app.add_option_function<std::string>(
      "--ca-file",
      [&](const std::string& file) { profile.ca_file = std::filesystem::absolute(file).string(); },
      "PEM certificates to trust besides the system's; default: CertificatoCA in "
      "Velmora.ini (relative to the work folder)");
  // A CCSID the option does not allow fails the run as the key's would.
  app.add_option_function<std::string>(
      "--ccsid", [&](const std::string& ccsid) { profile.ccsid = velmora::ParseCcsid(ccsid); },
      "CCSID of the local files, which the host converts to and from (TYPE C); default: CCSID "
      "in Velmora.ini, else the host's own (TYPE A)");
  const std::string connections_range = "1 to " + std::to_string(velmora::kMaxConnections);
  app.add_option_function<std::string>(
         "--connections",
         [&](const std::string& count) {
           try {
             profile.connections = velmora::ParseConnectionCount(count, "The option --connections");
           } catch (const velmora::ProfileValueError& error) {
             throw CLI::ValidationError(error.what());
           }
         },
         "Connections that share the members of getfiles and putfiles, " + connections_range +
             ", each logged in on its own; default: Connessioni in Velmora.ini, else 1")
      ->type_name("INT");
  app.add_flag_callback(
      "--source-dates", [&] { profile.source_dates = true; },
      "getfiles and putfiles keep each source line's sequence number and date (RUNSQL on the "
      "host, a companion file in .velmora/dates); default: DateSorgente in Velmora.ini");
  app.add_flag_callback(
      "--no-source-dates", [&] { profile.source_dates = false; },
      "Plain transfers: the host numbers and dates anew every line it is sent");
  app.footer("The password comes from VELMORA_PASSWORD, else it is asked on the terminal.");
  velmora::Commands commands;
  velmora::AddDataCommands(app, commands);
  velmora::AddFieldsCommand(app, commands);
  velmora::AddGetFilesCommand(app, commands);
  velmora::AddMembersCommand(app, commands);
  velmora::AddPutFilesCommand(app, commands);
  velmora::AddStatusCommand(app, commands);
  app.require_subcommand(1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    try {
      velmora::WriteToStandardOutput(app.help());
      return EXIT_SUCCESS;
    } catch (const std::exception& error) {
      PrintFailure(error);
      return kFailed;
    }
  } catch (const CLI::CallForVersion& version) {
    try {
      velmora::WriteToStandardOutput(std::string(version.what()) + "\n");
      return EXIT_SUCCESS;
    } catch (const std::exception& error) {
      PrintFailure(error);
      return kFailed;
    }
  } catch (const CLI::ParseError& error) {
    std::cerr << error.what() << "\n\n" << app.help();
    return kBadUsage;
  } catch (const velmora::Error& error) {
    PrintFailure(error);
    return kFailed;
  }
  try {
    for (auto& [sub, run] : commands) {
      if (sub->parsed()) {
        velmora::Session session(options);
        return RunInterruptibly(run, session);
      }
    }
    return EXIT_SUCCESS;
  } catch (const velmora::UsageError& error) {
    std::cerr << error.what() << "\n\n" << app.help();
    return kBadUsage;
  } catch (const std::bad_alloc&) {
    std::cerr << "Not enough memory: the operation stopped." << std::endl;
    return kFailed;
  } catch (const std::exception& error) {
    PrintFailure(error);
    return kFailed;
  }
}
