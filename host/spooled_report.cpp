// The spooled report through the work file QTEMP/FILE1.
#include "host/spooled_report.h"

#include <exception>
#include <string>

#include "host/host_error.h"
#include "text/text_rules.h"

namespace velmora {

void FetchSpooledReport(TAS400Connection& connection, std::string_view user,
                        std::string_view spooled_file_name, std::string_view job_name,
                        Lines& lines) {
  if (!connection.Connected()) return;
  const std::string work_lib = "QTEMP";
  const std::string job = std::string(Trim(user)) + "/" + std::string(Trim(job_name));
  const std::string spooled_file(spooled_file_name);
  try {
    // The work file of an earlier call is removed first; this one stays after
    // the call for the next to remove.
    connection.RemoteCommand("DLTF FILE(" + work_lib + "/FILE1)");
    connection.RemoteCommand("CRTPF FILE(" + work_lib + "/FILE1) RCDLEN(170) SIZE(1000000 10000)");
    connection.RemoteCommand("CPYSPLF FILE(" + spooled_file + ") TOFILE(" + work_lib +
                             "/FILE1) JOB(" + job + ") SPLNBR(*LAST)");
    connection.RemoteCommand("DLTSPLF FILE(" + spooled_file + ") JOB(" + job + ") SPLNBR(*LAST)");
    connection.GetMember(work_lib, "FILE1", "FILE1", lines);
  } catch (const CancelledError&) {
    throw;
  } catch (const std::exception&) {
    // A refused download or a broken connection leaves lines as they were:
    // GetMember replaces them only after a complete download.
  }
}

}  // namespace velmora
