// The file dialogs and error box of the desktop, through GTK 3.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Native modal dialogs with no owner window, GTK being started on first use. Open ("Open"):
// the filters in order, the first selected, existing files only; when asked for a fit mode,
// a choice "Fit to the display:" of the four modes, starting from the one given. Save ("Save As"): the
// filter, the default extension appended to a name typed without one, and (when asked to
// confirm) a confirmation before the final path is replaced. Both refuse paths over PATH_BUFFER - 1 characters.
// The error box has the error icon, one OK button and the given title. confirmReplace is
// the save's own confirmation ("Confirm Save As", Cancel and Replace, Cancel the default).
// askText ("Text"): an entry whose Return is OK, the font shown under it, "Font…" (GTK's
// font chooser: the family and its size taken as dots, as a fontconfig pattern) and "DMDF
// Font…" (an open dialog for .dmdf files), which change the font shown and given back.
// askRecovery ("Recover Pages") lists the copies, the newest chosen, with Discard, Keep for
// Later (the default) and Restore (only for a copy that can be restored), each acting on the
// chosen copy, which leaves the list; closing the dialog keeps the copies left.
// When GTK cannot open a display, every call falls back to the console prompts on stdin and
// stderr.
DialogService gtkDialogs();

// The dialogs the editor uses: the console prompts when LUMAGRID_DIALOGS=console is set in
// the environment, else gtkDialogs().
DialogService platformDialogs();

}  // namespace lg
