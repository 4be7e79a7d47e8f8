// GetData and SetData: the data of a physical file, its member of the same
// name, to and from work folder + LIB + separator + FILE + ".DATA" as text
// lines, or + ".CSV" as CSV; and the file's fields, which both read first.
#pragma once

#include <string>

#include "host/as400_connection.h"
#include "operations/field_layout.h"
#include "operations/run.h"
#include "operations/session.h"

namespace velmora {

// How GetData and SetData move the records: as the host's text lines, which
// only a file whose fields are all characters survives, or as CSV, for which
// the host itself turns every value into characters and back.
enum class DataFormat { kText, kCsv };

struct DataTransferResult {
  std::string member_path;  // LIB/FILE.FILE on the host
  std::string local_path;
  int line_count = 0;  // lines of text, or records of CSV (the header line not counted)
};

// The host did not give a file's fields: it refused DSPFFD. what() names the
// file and gives the host's words.
class LayoutRefusedError : public Error {
 public:
  LayoutRefusedError(const std::string& file, const std::string& words)
      : Error("The host did not give the fields of " + file + ": " + words), words_(words) {}
  const std::string& Words() const { return words_; }

 private:
  std::string words_;
};

// The fields of LIB/FILE on the connection, logged in: DSPFFD into QTEMP,
// then a text transfer of its outfile, read as ParseFieldLayout reads it
// (under CCSID 1208 in UTF-8 characters). Throws LayoutRefusedError,
// FieldLayoutError naming the file for an outfile that came damaged, and what
// the connection throws.
FieldLayout ReadFieldLayout(TAS400Connection& connection, const std::string& lib,
                            const std::string& file);

// The fields of LIB/FILE on run's connection: lib and file checked as GetData
// checks them, the connect sequence, then ReadFieldLayout, whose errors it
// throws.
FieldLayout ReadFields(Run& run, const ConnectionProfile& login, const std::string& lib,
                       const std::string& file, const ProgressSink& progress = {});

// work_folder ends with the platform's path separator. Both check lib and
// file against the IBM i naming rule before connecting (ObjectNameError): the
// names make the local path and the host's. Both read the file's fields
// first, on the same connection. Both stream: memory stays the same whatever
// the member's size. Both throw what the connection and the local file
// throw.
//
// As text: a field that a text transfer cannot move (FirstFieldNotMovedAsText)
// stops both before anything moves, with TextTransferRefusal's message:
// nothing is written locally, nothing is sent. A host that does not give the
// fields (LayoutRefusedError) leaves today's transfer, with a warning
// (kLayoutUnchecked). GetData writes nothing when the host refuses the
// download and replaces LIB/FILE.DATA only once the download is complete: any
// failure leaves the older file as it was and no temporary file behind.
// SetData opens the local file before it connects: when it cannot, nothing
// is sent, not even the login. It sends the
// bytes that Lines::LoadFromFile followed by PutMember would send. GetData
// warns (kSubstituted) of the member's lines that hold the host's
// substitution character; SetData under CCSID 1208 reads the local file once
// before sending it, to warn (kNotUtf8) of its first line that is not UTF-8.
//
// As CSV: the fields are needed, and LayoutRefusedError ends the operation.
// GetData has the host copy the member into delimited text in QTEMP
// (CPYTOIMPF) and writes LIB/FILE.CSV from it (CsvDownloadText), replaced
// whole as the text file is. SetData reads LIB/FILE.CSV through its checks
// first (CsvCheckError, nothing sent), then sends its records into QTEMP,
// has the host read them into a copy of the file (CPYFRMIMPF) and only when
// it took every record replaces the member from the copy; a record the host
// refuses fails with its words and the count of refused records, the member
// as it was.
//
// A cancel of run abandons GetData at once, and SetData until its upload
// begins; once it has, the member is sent whole (as CSV: replaced whole,
// once the copy has taken the records).
DataTransferResult GetData(Run& run, const ConnectionProfile& login, const std::string& work_folder,
                           const std::string& lib, const std::string& file,
                           const ProgressSink& progress = {},
                           DataFormat format = DataFormat::kText);
DataTransferResult SetData(Run& run, const ConnectionProfile& login, const std::string& work_folder,
                           const std::string& lib, const std::string& file,
                           const ProgressSink& progress = {},
                           DataFormat format = DataFormat::kText);

// work folder + LIB + separator + FILE + ".DATA", or ".CSV" for kCsv.
std::string DataFilePath(const std::string& work_folder, const std::string& lib,
                         const std::string& file, DataFormat format = DataFormat::kText);

}  // namespace velmora
