// Get Files: chosen members of a source physical file from the host into
// work folder + LIB + separator + FILE, each named after the member with its
// source type as extension, and its description in member.TEXT beside it.
#pragma once

#include <string>
#include <vector>

#include "host/as400_connection.h"
#include "operations/session.h"
#include "text/error.h"

namespace velmora {

// A member name, or a source type from the host's report, that cannot be
// part of a local file name in the member folder: it holds a path separator
// of either platform, a drive colon or a control character, or is "." or "..".
class UnsafeNameError : public Error {
 public:
  using Error::Error;
};

struct GetFilesResult {
  std::string folder;              // work folder + LIB + separator + FILE + separator
  int member_count = 0;            // members downloaded and saved
  std::vector<std::string> files;  // every local file written, in order
};

// member_lines are the lines of the member list as the user gave them; each
// is trimmed and fetched in turn, and the download of a member comes before
// anything is written for it. A failed download, an unwritable file or an
// UnsafeNameError ends the list there; the files written for earlier members
// stay. The member report is not needed: without it every member is saved
// without extension and without description. progress hears of the connect,
// the report, each member before it is fetched and each local file written.
GetFilesResult GetFiles(TAS400Connection& connection, const HostLogin& login,
                        const std::string& work_folder, const std::string& lib,
                        const std::string& file, const std::vector<std::string>& member_lines,
                        const ProgressSink& progress = {});

}  // namespace velmora
