// Creating and releasing the program-wide state.
#pragma once

#include "core/lumagrid.h"
#include "core/settings.h"

namespace lg {

// Builds the state for the given (already bounded) settings: palette, drawcolor, cursor and
// window size, one blank page with an empty history, the texel image. Every service keeps
// its do-nothing default until the caller sets it. On failure everything obtained so far is
// released. history false: the pages keep no undo snapshots (for the converter, which never
// undoes: each page then costs its dots alone).
StartupResult createLumagrid(Lumagrid& app, const Settings& settings, bool history = true);
// Releases everything; a recovery copy is left as when the editor dies (releaseRecovery).
void destroyLumagrid(Lumagrid& app);

}  // namespace lg
