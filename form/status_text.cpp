// Wording of the status line and of the form's messages.
#include "form/status_text.h"

namespace velmora {
namespace {

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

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
    case ProgressStep::kWritten:
      return "Scritto " + progress.subject;
  }
  return {};
}

std::string MembersSummary(std::string_view operation, std::size_t count, std::string_view where) {
  return std::string(operation) + ": " + Counted(count, "membro", "membri") + " in " +
         std::string(where);
}

std::string LinesSummary(std::string_view operation, std::size_t count, std::string_view where) {
  return std::string(operation) + ": " + Counted(count, "riga", "righe") + " in " +
         std::string(where);
}

std::string StoppedSummary(std::string_view operation, std::size_t count, std::string_view where) {
  return std::string(operation) + ": annullato dopo " + Counted(count, "membro", "membri") +
         " in " + std::string(where);
}

std::string FailedStatus(std::string_view operation) {
  return std::string(operation) + ": non riuscito";
}

std::string CancelledStatus(std::string_view operation) {
  return std::string(operation) + ": annullato";
}

std::string RequiredFieldMessage(std::string_view field, std::string_view tab) {
  return "Indicare " + std::string(field) + " nella scheda " + std::string(tab) + ".";
}

}  // namespace velmora
