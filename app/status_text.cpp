// Wording of the status line.
#include "app/status_text.h"

namespace velmora {
std::string StatusText(const Progress& progress) {
  switch (progress.step) {
    case ProgressStep::kConnecting:
      return "Connessione a " + progress.subject + "...";
    case ProgressStep::kDescribing:
      return "Descrizione membri di " + progress.subject + "...";
    case ProgressStep::kReceiving:
      return "Scarico " + progress.subject + PlaceInList(progress) + "..." + BytesMoved(progress);
    case ProgressStep::kSending:
      return "Invio " + progress.subject + PlaceInList(progress) + "..." + BytesMoved(progress);
  }
  return {};
}

}  // namespace velmora
