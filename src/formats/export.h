// The save commands: the pages of the active range in one of five layouts.
#pragma once

#include "app/lumagrid.h"

namespace lg {

enum class ExportKind { PgmPreview, PgmLinear, TxtPicture, FontPerPage, FontAllPages };

// Asks for a path and writes the active range (keys s d a b ,).
void exportActiveRange(Lumagrid& app, ExportKind kind);

}  // namespace lg
