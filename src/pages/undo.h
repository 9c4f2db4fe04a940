// Per-page undo: a ring of UNDO_SLOTS whole-page snapshots. Nothing here allocates.
#pragma once

#include "app/lumagrid.h"

namespace lg {

// Records the current page before a change; ends any redo chain.
void saveUndoSnapshot(Lumagrid& app);
void undo(Lumagrid& app);
void redo(Lumagrid& app);

}  // namespace lg
