// The words of the window, in its language: the status line and the progress
// bar while an operation runs, the summary when it ends, the log's lines for
// the files written, and the message for a required field left empty. The
// status line is narrow while an operation runs: each text leads with what
// matters most, so that what shows of it is still read.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "operations/progress.h"

namespace velmora {

// The separator of a summary's parts, a middle dot in the platform's local
// 8-bit encoding (the Windows ANSI code pages of Europe hold it at 0xB7).
#ifdef _WIN32
inline constexpr char kPartSeparator[] = " \xB7 ";
#else
inline constexpr char kPartSeparator[] = " \xC2\xB7 ";
#endif

// "Connessione a HOST...", "Descrizione membri di LIB/FILE..." and each
// warning; "Scritto PATH" for a local file written. A transfer's steps are
// worded by BusyStatus.
std::string StatusText(const Progress& progress);

// A byte count in Italian: "850 byte", "12,4 KB", "40,6 MB", "2,1 GB"
// (decimal units, one decimal).
std::string ItalianByteCount(std::uint64_t bytes);
// A transfer's rate: "850 byte/s", "3,1 MB/s"; nothing before a millisecond
// has passed.
std::string TransferRate(std::uint64_t bytes, std::chrono::milliseconds elapsed);

// How far a kReceiving or kSending step has come, as the progress bar says
// it: in a list the member or file under way of the list's length ("12/40");
// a single transfer its bytes, of total when that is known (SetData: the
// local file's size; the host does not tell GetData the member's), with the
// rate once one can be told: "40,6 MB, 45,2 MB/s", "40,6 MB di 246 MB,
// 45,2 MB/s".
std::string ProgressCount(const Progress& progress, std::uint64_t total,
                          std::chrono::milliseconds elapsed);
// The status line during such a step: the count, then what it is of:
// "12/40 ORD001", "40,6 MB di 246 MB, 45,2 MB/s MYLIB/CUSTOMERS.CUSTOMERS".
std::string BusyStatus(const Progress& progress, std::uint64_t total,
                       std::chrono::milliseconds elapsed);

// How an operation ended, and the warnings it gave.
struct RunSummary {
  std::string operation;  // "Get Files", "GetData", ...
  std::string outcome;    // "3 di 4 membri scritti, fermato a NOSUCH"
  std::size_t warnings = 0;
};

// The status line once an operation has ended: the operation's name and the
// outcome, or, when there were warnings, their number in the name's place,
// since the user has to read them: "Get Files: 4 membri in L/F",
// "2 avvisi · 3 di 4 membri scritti, fermato a NOSUCH".
std::string StatusLine(const RunSummary& summary);
// The whole of it, as the log keeps it and the tip shows it:
// "Get Files: 2 avvisi · 3 di 4 membri scritti, fermato a NOSUCH".
std::string WholeSummary(const RunSummary& summary);

// The outcomes. "3 membri in L/F", one "membro".
std::string MembersOutcome(std::size_t count, std::string_view where);
// "4 righe in L/F.DATA", one "riga".
std::string LinesOutcome(std::size_t count, std::string_view where);
// "300 record in L/F.CSV": the records of a CSV file.
std::string RecordsOutcome(std::size_t count, std::string_view where);
// A list that a cancel ended: "annullato dopo 2 di 4 membri", "annullato
// dopo 2 di 5 file".
std::string CancelledMembersOutcome(std::size_t written, std::size_t total);
std::string CancelledFilesOutcome(std::size_t sent, std::size_t total);
// A list that one member or file ended: "1 di 3 membri scritti, fermato a
// NOSUCH", "2 di 5 file inviati, fermato a X.RPGLE".
std::string GetFilesFailedOutcome(std::size_t written, std::size_t total, std::string_view at);
std::string PutFilesFailedOutcome(std::size_t sent, std::size_t total, std::string_view at);
// SetData cancelled once its member was being sent, which it sends whole:
// "4 righe in L/F.F, inviate per intero: l'annullamento e' giunto durante
// l'invio".
std::string SentWholeOutcome(std::size_t count, std::string_view where);
inline constexpr std::string_view kFailedOutcome = "non riuscito";
inline constexpr std::string_view kCancelledOutcome = "annullato";

// What the member chooser's title says after the program's: "LIB/FILE — 3
// membri".
std::string ChooserSubtitle(std::string_view where, std::size_t members);

// "Indicare Libreria nella scheda GetData.": field is the field's label as
// its tab shows it.
std::string RequiredFieldMessage(std::string_view field, std::string_view tab);

}  // namespace velmora
