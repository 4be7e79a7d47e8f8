// The status line's words for an operation's progress, in the window's
// language.
#pragma once

#include <string>

#include "operations/progress.h"

namespace velmora {

// "Connessione a HOST...", "Descrizione membri di LIB/FILE...",
// "Scarico MEMBER (n/total)...", "Invio LIB/FILE.FILE..." and the like.
std::string StatusText(const Progress& progress);

}  // namespace velmora
