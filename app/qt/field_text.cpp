// Conversions between field texts and the core's strings.
#include "app/qt/field_text.h"

namespace velmora {

std::string CoreText(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

QString WindowText(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace velmora
