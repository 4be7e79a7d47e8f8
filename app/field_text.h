// Field texts between the window and the core: the core's 8-bit strings are
// in the platform's local 8-bit encoding, like the paths and file names they
// become; and the lines of a multi-line field.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;

namespace velmora {

std::string CoreText(const QString& text);
QString WindowText(std::string_view text);

// The lines of a multi-line field's text: one final empty line does not
// count as a line; empty lines in the middle do, as empty texts.
std::vector<std::string> FieldLines(const QString& text);
std::vector<std::string> FieldLines(const QPlainTextEdit& field);

}  // namespace velmora
