// The words of the window, in its language: the status line while an
// operation runs and when it ends, the log's lines for the files written,
// and the message for a required field left empty.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "operations/progress.h"

namespace velmora {

// "Connessione a HOST...", "Descrizione membri di LIB/FILE...",
// "Scarico MEMBER (n/total)...", "Invio LIB/FILE.FILE..." and the like;
// "Scritto PATH" for a local file written.
std::string StatusText(const Progress& progress);

// "Get Files: 3 membri in LIB/FILE"; one "membro".
std::string MembersSummary(std::string_view operation, std::size_t count, std::string_view where);
// "GetData: 4 righe in LIB/FILE.DATA"; one "riga".
std::string LinesSummary(std::string_view operation, std::size_t count, std::string_view where);
// Put Files stopped on request after the member under way:
// "Put Files: annullato dopo 2 membri in LIB/FILE".
std::string StoppedSummary(std::string_view operation, std::size_t count, std::string_view where);
// "GetData: non riuscito".
std::string FailedStatus(std::string_view operation);
// A list's operation that failed part of the way:
// "Get Files: 1 di 3 membri scritti, fermato a NOSUCH",
// "Put Files: 2 di 5 file inviati, fermato a X.RPGLE".
std::string GetFilesFailedSummary(std::size_t written, std::size_t total, std::string_view at);
std::string PutFilesFailedSummary(std::size_t sent, std::size_t total, std::string_view at);
// summary with the number of warnings the operation gave:
// "Get Files: 4 membri in DEMOLIB/QRPGLESRC, 2 avvisi"; none: summary.
std::string WithWarningCount(std::string summary, std::size_t warnings);
// A transfer's rate: "850 bytes/s", "3.1 MB/s"; nothing before a
// millisecond has passed.
std::string TransferRate(std::uint64_t bytes, std::chrono::milliseconds elapsed);
// "GetData: annullato".
std::string CancelledStatus(std::string_view operation);

// "Indicare Libreria nella scheda GetData.": field is the field's label as
// its tab shows it.
std::string RequiredFieldMessage(std::string_view field, std::string_view tab);

}  // namespace velmora
