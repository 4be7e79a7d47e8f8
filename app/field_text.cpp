// Conversions between field texts and the core's strings.
#include "app/field_text.h"

#include <QPlainTextEdit>
#include <QStringList>

namespace velmora {

std::string CoreText(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

QString WindowText(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::vector<std::string> FieldLines(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  if (lines.back().isEmpty()) lines.removeLast();
  std::vector<std::string> result;
  result.reserve(static_cast<std::size_t>(lines.size()));
  for (const QString& line : lines) result.push_back(CoreText(line));
  return result;
}

std::vector<std::string> FieldLines(const QPlainTextEdit& field) {
  return FieldLines(field.toPlainText());
}

}  // namespace velmora
