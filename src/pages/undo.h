// Per-page undo: a ring of UNDO_SLOTS whole-page snapshots. Nothing here allocates.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Each acts on the history of the current page.

// Records the current page before a change; ends any redo chain. Each of the three that
// does something counts as a change of the store (PageStore::changes); so does a snapshot
// in a store without history, which records nothing.
void saveUndoSnapshot(PageStore& store);
// ... of page `page` (0 <= page < pagecount), current or not.
void saveUndoSnapshotAt(PageStore& store, int32_t page);
void undo(PageStore& store);
void redo(PageStore& store);

}  // namespace lg
