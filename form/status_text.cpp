// Wording of the status line and of the form's messages.
#include "form/status_text.h"

#include <algorithm>

#include "form/window_design.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// The singular is used only for exactly 1. Zero takes the plural: "0 membri", "1 membro".
std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

// Each ProgressStep has its own wording. Per step, subject, file, other, count and index carry
// different things, as the cases below show.
std::string StatusText(const Progress& progress) {
  switch (progress.step) {
    case ProgressStep::kConnecting:
      return "Connessione a " + progress.subject + "...";
    case ProgressStep::kDescribing:
      return "Descrizione membri di " + progress.subject + "...";
    case ProgressStep::kReceiving:
    case ProgressStep::kSending:
      // No total and zero elapsed time are passed here. A single transfer therefore shows only its
      // bytes, with no rate, and a list shows "index/count subject".
      return BusyStatus(progress, 0, {});
    case ProgressStep::kWritten:
      return "Scritto " + progress.subject;
    case ProgressStep::kReadingLayout:
      return "Lettura dei campi di " + progress.subject + "...";
    case ProgressStep::kExporting:
      return "Copia in CSV di " + progress.subject + " sull'host...";
    case ProgressStep::kImporting:
      return "Lettura del CSV per " + progress.subject + " sull'host...";
    case ProgressStep::kReportUnavailable:
      // Text that comes from the host passes through WithVisibleControls before it joins the line.
      // Member and file names are used as they are.
      return "Descrizione membri non disponibile: " + WithVisibleControls(progress.subject);
    case ProgressStep::kNotInReport:
      return "Membro " + progress.subject +
             " non presente nella descrizione membri: salvato senza tipo e descrizione";
    case ProgressStep::kLongLines:
      // count is the number of lines. Exactly 1 picks the singular "riga ... troncata".
      return progress.subject + ": " + std::to_string(progress.count) +
             (progress.count == 1 ? " riga oltre i 100 caratteri, troncata dall'host"
                                  : " righe oltre i 100 caratteri, troncate dall'host");
    case ProgressStep::kFileTaken:
      return "Membro " + progress.subject + " non scaricato: il suo file " + progress.file +
             " sostituirebbe quello del membro " + progress.other;
    case ProgressStep::kDescriptionNotWritten:
      // When other is the member itself, the clashing file holds that member's own source, of type
      // TEXT. Otherwise it is the file of member other.
      if (progress.other == progress.subject) {
        return "Descrizione di " + progress.subject + " non scritta: " + progress.file +
               " contiene il sorgente, di tipo TEXT";
      }
      return "Descrizione di " + progress.subject + " non scritta: " + progress.file +
             " e' il file del membro " + progress.other;
    case ProgressStep::kDeviceName:
      return "Membro " + progress.subject + " non scaricato: per Windows " + progress.file +
             " e' il nome di un dispositivo";
    case ProgressStep::kDottedName:
      return "Membro " + progress.subject +
             " salvato senza tipo: rinviato con Put Files, il suo nome darebbe membro e tipo "
             "diversi";
    case ProgressStep::kMemberNotChanged:
      return progress.subject + ": inviato, ma l'host non ha impostato tipo e descrizione: " +
             WithVisibleControls(progress.other);
    case ProgressStep::kLongDescription:
      return progress.subject + ": descrizione di " + std::to_string(progress.count) +
             " caratteri, l'host ne tiene 50";
    case ProgressStep::kSubstituted:
      return progress.subject + ": " + std::to_string(progress.count) +
             (progress.count == 1 ? " riga con caratteri che il CCSID scelto non contiene"
                                  : " righe con caratteri che il CCSID scelto non contiene") +
             " (0x1A al loro posto)";
    case ProgressStep::kNotUtf8:
      return progress.subject + ": testo non UTF-8 alla riga " + std::to_string(progress.count) +
             " (la prima), l'host mette 0x1A per i caratteri che non legge";
    case ProgressStep::kWorkFileNotSent:
      return progress.subject + " non inviato: e' un file di lavoro di Velmora";
    case ProgressStep::kDescriptionNotSent:
      return progress.subject + " non inviato: accanto a " + progress.file +
             " e' la descrizione del membro " + progress.other + ", non un sorgente";
    case ProgressStep::kConnectionsRefused:
      // index is the connections accepted and count those asked for. index 2 and count 4 read
      // "L'host ha accettato 2 connessioni di 4: ...".
      return "L'host ha accettato " + std::to_string(progress.index) +
             (progress.index == 1 ? " connessione di " : " connessioni di ") +
             std::to_string(progress.count) + ": " + WithVisibleControls(progress.subject);
    case ProgressStep::kLayoutUnchecked:
      return progress.subject + ": campi non verificati, l'host non li ha dati: " +
             WithVisibleControls(progress.other);
    case ProgressStep::kDescriptionNotWhole:
      // A count of 0 means the description is not UTF-8 at all and went unchanged. Otherwise count
      // characters were replaced.
      if (progress.count == 0) {
        return progress.subject + ": descrizione non UTF-8, inviata cosi' com'e'";
      }
      return progress.subject + ": descrizione con " + std::to_string(progress.count) +
             (progress.count == 1 ? " carattere" : " caratteri") +
             " che l'host non riceve, sostituiti da 0x1A";
    case ProgressStep::kSourceDatesUnavailable:
      return "Date sorgente non lette, membri salvati senza: " +
             WithVisibleControls(progress.subject);
    case ProgressStep::kCompanionDamaged:
      // A count of 0 means the whole source-date file could not be read. Otherwise count of its
      // lines could not.
      if (progress.count == 0) {
        return progress.subject + ": date sorgente illeggibili, righe datate oggi";
      }
      return progress.subject + ": " + std::to_string(progress.count) +
             (progress.count == 1 ? " riga delle date sorgente illeggibile, datata oggi"
                                  : " righe delle date sorgente illeggibili, datate oggi");
    case ProgressStep::kRenumbered:
      return progress.subject +
             ": nessun posto tra i numeri di sequenza, membro rinumerato da 1.00 con le sue "
             "date";
    case ProgressStep::kLocalEditKept:
      return "Membro " + progress.subject + " non scaricato: il file locale " + progress.file +
             " e' " + progress.other;
    case ProgressStep::kLocalFileKept:
      return "Membro " + progress.subject + " non scritto: il file locale " + progress.file +
             ", senza registro, e' diverso dal membro dell'host";
    case ProgressStep::kDescriptionEditKept:
      return "Descrizione di " + progress.subject + " non scritta: il file locale " +
             progress.file + " e' modificato in locale";
    case ProgressStep::kDescriptionFileKept:
      return "Descrizione di " + progress.subject + " non scritta: il file locale " +
             progress.file + ", senza registro, e' diverso dalla descrizione dell'host";
    case ProgressStep::kHostChangeKept:
      return progress.subject + " non inviato: il membro e' " + progress.other;
    case ProgressStep::kRecordNotSaved:
      return "Registro " + progress.subject + " non scritto: " + progress.other;
    case ProgressStep::kRecordUnusable:
      return "Registro " + progress.subject +
             " danneggiato o non di Velmora: ignorato, i file locali sono in stato sconosciuto";
  }
  // Reached only for a step value outside the cases above. It gives an empty line.
  return {};
}

std::string ItalianByteCount(std::uint64_t bytes) {
  // Below 1000, the count is written as whole bytes. From 1000 on, ByteCount's text is used with
  // every '.' turned into ',', giving e.g. "12,4 KB".
  if (bytes < 1000) return std::to_string(bytes) + " byte";
  std::string text = ByteCount(bytes);
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::string TransferRate(std::uint64_t bytes, std::chrono::milliseconds elapsed) {
  // Before a whole millisecond has passed there is no rate, and nothing is divided by zero.
  if (elapsed.count() <= 0) return {};
  // The rate is worked out in double, so multiplying a large count by 1000 cannot wrap as a 64-bit
  // integer would. The result is truncated. For example, 3100000 bytes in 1000 ms gives 3100000
  // per second.
  const auto per_second = static_cast<std::uint64_t>(static_cast<double>(bytes) * 1000.0 /
                                                     static_cast<double>(elapsed.count()));
  return ItalianByteCount(per_second) + "/s";
}

std::string ProgressCount(const Progress& progress, std::uint64_t total,
                          std::chrono::milliseconds elapsed) {
  // A non-zero count marks a list: the item under way of the list's length, e.g. "12/40". The
  // bytes are then not shown.
  if (progress.count != 0) {
    return std::to_string(progress.index) + "/" + std::to_string(progress.count);
  }
  std::string text = ItalianByteCount(progress.bytes);
  // A total of 0 means the size is unknown, and "di ..." is left out.
  if (total != 0) text += " di " + ItalianByteCount(total);
  // No rate is shown until some bytes have arrived.
  if (progress.bytes != 0) {
    if (const std::string rate = TransferRate(progress.bytes, elapsed); !rate.empty()) {
      text += ", " + rate;
    }
  }
  return text;
}

std::string BusyStatus(const Progress& progress, std::uint64_t total,
                       std::chrono::milliseconds elapsed) {
  // The count comes first, so a narrow status line still shows it.
  return ProgressCount(progress, total, elapsed) + " " + progress.subject;
}

std::string StatusLine(const RunSummary& summary) {
  // Without warnings the line reads "Get Files: outcome". With warnings, their count takes the
  // name's place: "2 avvisi · outcome".
  if (summary.warnings == 0) return summary.operation + ": " + summary.outcome;
  return Counted(summary.warnings, "avviso", "avvisi") + kPartSeparator + summary.outcome;
}

std::string WholeSummary(const RunSummary& summary) {
  // With warnings, the name that StatusLine dropped is put back in front: "Get Files: 2 avvisi ·
  // ...".
  if (summary.warnings == 0) return StatusLine(summary);
  return summary.operation + ": " + StatusLine(summary);
}

std::string MembersOutcome(std::size_t count, std::string_view where) {
  return Counted(count, "membro", "membri") + " in " + std::string(where);
}

std::string LinesOutcome(std::size_t count, std::string_view where) {
  return Counted(count, "riga", "righe") + " in " + std::string(where);
}

std::string RecordsOutcome(std::size_t count, std::string_view where) {
  // "record" is the same word for every count, 1 included.
  return std::to_string(count) + " record in " + std::string(where);
}

std::string CancelledMembersOutcome(std::size_t written, std::size_t total) {
  // Only the total is counted in words. A total of 1 gives "annullato dopo 0 di 1 membro".
  return "annullato dopo " + std::to_string(written) + " di " + Counted(total, "membro", "membri");
}

std::string CancelledFilesOutcome(std::size_t sent, std::size_t total) {
  // "file" is the same word for every count.
  return "annullato dopo " + std::to_string(sent) + " di " + std::to_string(total) + " file";
}

std::string GetFilesFailedOutcome(std::size_t written, std::size_t total, std::string_view at) {
  // Singular or plural follows the total, not the count written: "1 di 3 membri scritti", "0 di 1
  // membro scritto".
  return std::to_string(written) + " di " + Counted(total, "membro scritto", "membri scritti") +
         ", fermato a " + std::string(at);
}

std::string PutFilesFailedOutcome(std::size_t sent, std::size_t total, std::string_view at) {
  return std::to_string(sent) + " di " + Counted(total, "file inviato", "file inviati") +
         ", fermato a " + std::string(at);
}

std::string SentWholeOutcome(std::size_t count, std::string_view where) {
  // The participle agrees with count: a count of 1 gives "1 riga in X, inviata per intero".
  return LinesOutcome(count, where) + (count == 1 ? ", inviata" : ", inviate") +
         " per intero: l'annullamento e' giunto durante l'invio";
}

std::string ChooserSubtitle(std::string_view where, std::size_t members) {
  // The place and the member count are joined by kTitleSeparator, e.g. "LIB/FILE", then the
  // separator, then "3 membri".
  return std::string(where) + kTitleSeparator + Counted(members, "membro", "membri");
}

std::string RequiredFieldMessage(std::string_view field, std::string_view tab) {
  // The field and tab arrive as labels: "Libreria" and "GetData" give "Indicare Libreria nella
  // scheda GetData.".
  return "Indicare " + std::string(field) + " nella scheda " + std::string(tab) + ".";
}

}  // namespace velmora
