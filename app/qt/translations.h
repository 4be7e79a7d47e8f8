// Qt's own words in the window's language: the standard dialogs (the file
// chooser's "Apri", "Cerca in") and buttons speak Italian beside the
// window's Italian labels.
#pragma once

namespace velmora {

// Installs Qt's Italian translations (Debian's qt6-translations-l10n) into
// the running application; false when they are not installed, and Qt then
// speaks English.
bool LoadQtItalian();

}  // namespace velmora
