// Wording of the status line.
#include "app/status_text.h"

#include "text/text_rules.h"

namespace velmora {
std::string StatusText(const Progress& progress) {
  switch (progress.step) {
    case ProgressStep::kConnecting:
      return "Connessione a " + progress.subject + "...";
    case ProgressStep::kDescribing:
      return "Descrizione membri di " + progress.subject + "...";
    case ProgressStep::kReceiving:
      return "Scarico " + progress.subject + PlaceInList(progress) + "...";
    case ProgressStep::kSending:
      return "Invio " + progress.subject + PlaceInList(progress) + "...";
    case ProgressStep::kReportUnavailable:
      return "Descrizione membri non disponibile: " + WithVisibleControls(progress.subject);
    case ProgressStep::kNotInReport:
      return "Membro " + progress.subject +
             " non presente nella descrizione membri: salvato senza tipo e descrizione";
    case ProgressStep::kLongLines:
      return progress.subject + ": " + std::to_string(progress.count) +
             (progress.count == 1 ? " riga oltre i 100 caratteri, troncata dall'host"
                                  : " righe oltre i 100 caratteri, troncate dall'host");
  }
  return {};
}

}  // namespace velmora
