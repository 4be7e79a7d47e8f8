// Retrieval of a spooled report. Printed output of a remote command lands in
// a spooled file, which FTP cannot fetch; the host copies it into the work
// file QTEMP/FILE1 and that work file comes down to the caller as it arrives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/as400_connection.h"
#include "host/ftp_client.h"

namespace velmora {

// Hands sink the bytes of the last spooled file named spooled_file_name of
// the job user/job_name as they arrive; user and job_name are trimmed. The
// caller passes the user as the AS400 tab holds it at the moment of the call.
// Returns at once when the connection is not open. Fails only when the user
// cancels (CancelledError) or sink throws TooLargeError: every other failure
// is swallowed and the host's words for it come back on one line, for the
// caller to pass on; sink may have had part of the report by then, which the
// caller must then drop. When the host could not copy the spooled file, sink
// has the empty work file and the words of the refusal come back. Nothing
// comes back when the report came whole.
[[nodiscard]] std::optional<std::string> FetchSpooledReport(TAS400Connection& connection,
                                                            std::string_view user,
                                                            std::string_view spooled_file_name,
                                                            std::string_view job_name,
                                                            const DataSink& sink);

}  // namespace velmora
