// The spooled report through the work file QTEMP/FILE1.
#include "host/spooled_report.h"

#include <exception>
#include <string>

#include "host/host_error.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

bool Succeeded(const Reply& reply) {
  return reply.code >= 200 && reply.code < 300;
}

}  // namespace

std::optional<std::string> FetchSpooledReport(TAS400Connection& connection, std::string_view user,
                                              std::string_view spooled_file_name,
                                              std::string_view job_name, const DataSink& sink) {
  if (!connection.Connected()) return "Socket is not connected.";
  const std::string work_lib = "QTEMP";
  const std::string job = std::string(Trim(user)) + "/" + std::string(Trim(job_name));
  const std::string spooled_file(spooled_file_name);
  try {
    // The work file of an earlier call is removed first; this one stays after
    // the call for the next to remove.
    connection.RemoteCommand("DLTF FILE(" + work_lib + "/FILE1)");
    connection.RemoteCommand("CRTPF FILE(" + work_lib + "/FILE1) RCDLEN(170) SIZE(1000000 10000)");
    // A refused copy (no such spooled file, because the printing command
    // failed) stops nothing: the download below brings the new, empty work
    // file. Its reply is the host's reason why there is no report.
    const Reply copy =
        connection.RemoteCommand("CPYSPLF FILE(" + spooled_file + ") TOFILE(" + work_lib +
                                 "/FILE1) JOB(" + job + ") SPLNBR(*LAST)");
    connection.RemoteCommand("DLTSPLF FILE(" + spooled_file + ") JOB(" + job + ") SPLNBR(*LAST)");
    connection.GetMember(work_lib, "FILE1", "FILE1", sink);
    if (!Succeeded(copy)) return OnOneLine(copy.Text());
  } catch (const CancelledError&) {
    throw;
  } catch (const TooLargeError&) {
    // Not a missing report but one that cannot be read: swallowed, it would
    // have every member saved without its type and description unannounced.
    throw;
  } catch (const std::exception& failure) {
    return OnOneLine(failure.what());
  }
  return std::nullopt;
}

}  // namespace velmora
