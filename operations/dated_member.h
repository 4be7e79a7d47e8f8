// One source member fetched or sent with its sequence numbers and dates,
// through the commands of source_sql.h, on the connection that does the
// member: its QTEMP is that session's job's own, so several connections work
// side by side without meeting.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/as400_connection.h"
#include "operations/member_file.h"
#include "operations/progress.h"
#include "operations/source_sql.h"
#include "operations/source_stamp.h"
#include "text/error.h"

namespace velmora {

// The shape of lib/file as the host's catalog gives it, or why source dates
// cannot travel for the file: the host's words when it refuses RUNSQL (a
// host without it, or a user not allowed it) or the statement, otherwise
// what the catalog said. The tables it makes are dropped again. Throws what
// the connection throws for the network.
struct SourceShapeLookup {
  enum class Outcome {
    kFound,
    kRefused,        // the host refused RUNSQL or the statement
    kNoSourceFile,   // the catalog has no source text column for lib/file
    kUnconvertible,  // the file's text cannot travel as text (ShapeProblem)
  };
  Outcome outcome = Outcome::kFound;
  std::optional<SourceShape> shape;  // kFound only
  std::string problem;               // one line; empty for kFound
};
SourceShapeLookup LookUpSourceShape(TAS400Connection& connection, const std::string& lib,
                                    const std::string& file);

// A record of the dated table that came without its 12 digits.
class UndatedRecordError : public Error {
 public:
  using Error::Error;
};

// Downloads LIB/FILE.MEMBER of that shape with its dates into path and its
// companion (CompanionPath), each as DownloadMember writes a file: made once
// the host sends the first bytes or confirms an empty member, replaced only
// once the transfer is complete, the companion after the source. The source
// is the text alone, as a plain RETR brings it. A statement the host refuses
// raises ReplyError with its words; a record without its 12 digits raises
// UndatedRecordError; either way nothing local changes. Once the member is
// whole, replace (when given) decides from the source as fetched whether the
// two files are replaced; refused, both stay as they were. written (when
// given) hears of the source replaced before the companion is.
DownloadedMember DownloadDatedMember(TAS400Connection& connection, std::string_view lib,
                                     std::string_view file, std::string_view member,
                                     const SourceShape& shape,
                                     const std::vector<std::string>& folders,
                                     const std::string& path, TransferProgress& progress,
                                     const ReplaceCheck& replace = {},
                                     const SourceWritten& written = {});

// A member whose lines could not be sent with their dates; the member on the
// host is as it was.
class DatedSendError : public Error {
 public:
  using Error::Error;
};

// Replaces the records of LIB/FILE.MEMBER of that shape by texts, each with
// the stamp of the same place, in one CPYF once the lines are all in QTEMP;
// the member is made when missing. name (the local file name) and the host's
// words go into the DatedSendError of a step the host refuses. Throws what
// the connection throws for the network and for the upload.
void SendDatedMember(TAS400Connection& connection, std::string_view lib, std::string_view file,
                     std::string_view member, const SourceShape& shape,
                     std::span<const std::string_view> texts, std::span<const SourceStamp> stamps,
                     std::string_view name);

}  // namespace velmora
