/*
 * Per-page history kept as whole-page copies in a ring: undopos is the slot of the latest snapshot
 * (-1 for none) and undotop is the highest slot still valid for redo. undo parks the current page
 * at undopos + 1 before restoring undopos, so redo can copy it back. When undopos is the last
 * slot, dropOldest shifts everything down first.
 */
#include "pages/undo.h"

#include <cstring>

namespace lg {
namespace {

uint8_t* slot(const UndoHistory& h, size_t pagesize, int32_t k) { return h.ring + size_t(k) * pagesize; }

// Slots 1..31 move down to 0..30; the oldest state is gone.
void dropOldest(UndoHistory& h, size_t pagesize) {
    std::memmove(h.ring, h.ring + pagesize, pagesize * (UNDO_SLOTS - 1));
    h.undopos -= 1;
    h.undotop -= 1;
}

}  // namespace

void saveUndoSnapshot(PageStore& s) { saveUndoSnapshotAt(s, s.currentpage); }

void saveUndoSnapshotAt(PageStore& s, int32_t index) {
    StoredPage& page = s.pages[index];
    UndoHistory& h = page.history;
    const size_t size = s.pagesize;
    s.changes += 1;
    if (!h.ring) return;  // a store without history
    if (h.undopos == UNDO_SLOTS - 1) dropOldest(h, size);
    h.undopos += 1;
    // A new snapshot discards everything above it, ending the redo chain.
    h.undotop = h.undopos;
    std::memcpy(slot(h, size, h.undopos), page.dots, size);
}

void undo(PageStore& s) {
    StoredPage& page = s.pages[s.currentpage];
    UndoHistory& h = page.history;
    const size_t size = s.pagesize;
    if (h.undopos < 0) return;
    // Makes room for the page copied to undopos + 1, which would otherwise lie past the ring.
    if (h.undopos == UNDO_SLOTS - 1) dropOldest(h, size);
    std::memcpy(slot(h, size, h.undopos + 1), page.dots, size);
    if (h.undopos + 1 > h.undotop) h.undotop = h.undopos + 1;
    std::memcpy(page.dots, slot(h, size, h.undopos), size);
    h.undopos -= 1;
    s.changes += 1;
}

void redo(PageStore& s) {
    StoredPage& page = s.pages[s.currentpage];
    UndoHistory& h = page.history;
    // Redo restores the slot above the new undopos: after one save (pos 0) and an undo (pos -1,
    // top 1), it sets pos to 0 and copies slot 1 back.
    if (h.undopos + 1 >= h.undotop) return;
    h.undopos += 1;
    std::memcpy(page.dots, slot(h, s.pagesize, h.undopos + 1), s.pagesize);
    s.changes += 1;
}

}  // namespace lg
