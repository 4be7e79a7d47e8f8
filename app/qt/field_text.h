// Field texts between the window and the core: the core's 8-bit strings are
// in the platform's local 8-bit encoding, like the paths and file names they
// become.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace velmora {

std::string CoreText(const QString& text);
QString WindowText(std::string_view text);

}  // namespace velmora
