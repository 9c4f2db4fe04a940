// The recovery copy: while the editor runs, every page is kept in a TXT picture that `h`
// loads back, so that work survives Esc, a crash or a power cut. One file per display
// setting, $XDG_STATE_HOME/lumagrid/recovery-<x>x<y>x<c>.txt (XDG_STATE_HOME defaulting to
// ~/.local/state), written whole through a temporary file like every save, whenever pages
// changed, at most every RECOVERY_MS and at Esc. The first write of a run sets a copy of an
// earlier run aside as recovery-<x>x<y>x<c>-previous.txt, so that starting the editor and
// painting does not throw away what the last run left.
#pragma once

#include <string>

#include "core/lumagrid.h"

namespace lg {

constexpr int64_t RECOVERY_MS = 2000;

// Where the copy for these settings goes, from the environment's LUMAGRID_RECOVERY,
// XDG_STATE_HOME and HOME (each may be null). Empty when LUMAGRID_RECOVERY is "off", when
// neither names an absolute folder, when the path would not fit PATH_BUFFER, and when the
// display has more levels than a TXT picture holds.
std::string recoveryPath(const Settings& settings, const char* toggle, const char* statehome, const char* home);

// Sets the copy's path for this run (empty: none) and creates its folder. Gives the text for
// the console at start-up: a line saying where the copy of an earlier run is, or why no copy
// can be kept, or nothing.
std::string startRecovery(Lumagrid& app, const std::string& path);

// From the display's timer at elapsed milliseconds `now`: writes the copy when pages changed
// since the last one and it is due (RECOVERY_MS after the last write, longer when writing
// takes long). True when this write failed and the one before had not: the caller says so
// once.
bool recoveryTick(Lumagrid& app, int64_t now);

// Writes the copy at once if pages changed since the last one (Esc, the window closed).
void writeRecoveryNow(Lumagrid& app);

}  // namespace lg
