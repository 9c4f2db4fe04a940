// Creating and releasing the program-wide state.
#pragma once

#include "core/lumagrid.h"
#include "core/settings.h"

namespace lg {

// Builds the state for the given (already bounded) settings: palette, drawcolor, cursor and
// window size, one blank page with an empty history, the texel image. Every service keeps
// its do-nothing default until the caller sets it. On failure everything obtained so far is
// released.
StartupResult createLumagrid(Lumagrid& app, const Settings& settings);
// Releases everything; a recovery copy is left as when the editor dies (releaseRecovery).
void destroyLumagrid(Lumagrid& app);

}  // namespace lg
