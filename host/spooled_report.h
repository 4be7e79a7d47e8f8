// Retrieval of a spooled report. Printed output of a remote command lands in
// a spooled file, which FTP cannot fetch; the host copies it into the work
// file QTEMP/FILE1 and that work file comes back as Lines.
#pragma once

#include <string_view>

#include "host/as400_connection.h"
#include "text/lines.h"

namespace velmora {

// Fills lines with the last spooled file named spooled_file_name of the job
// user/job_name; user and job_name are trimmed. The caller passes the user as
// the AS400 tab holds it at the moment of the call. Returns at once when the
// connection is not open. Fails only when the user cancels (CancelledError):
// every other failure is swallowed and lines then hold what they held before.
void FetchSpooledReport(TAS400Connection& connection, std::string_view user,
                        std::string_view spooled_file_name, std::string_view job_name,
                        Lines& lines);

}  // namespace velmora
