// The page store: ordered pages, each with its own undo history, the current page and the
// active range. None of the commands allocate except an append or insert, which roll back
// when memory runs out. Appending, inserting and deleting a page count as changes of the
// store (PageStore::changes), as every undo snapshot does.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// count blank pages of xres x yres dots with empty histories; false (and nothing held) when
// memory runs out. The store's allocate hook, when set, is kept, and so is its history
// switch: without it pages get no undo ring, snapshots only count as changes and undo does
// nothing.
bool allocatePageStore(PageStore& store, int32_t xres, int32_t yres, int32_t count);
void releasePageStore(PageStore& store);

// Dots of the current page.
uint8_t* currentDots(PageStore& store);
const uint8_t* currentDots(const PageStore& store);
// The dot of the current page under the editor's cursor.
uint8_t& cursorDot(PageStore& store, const EditorState& editor);
uint8_t cursorDot(const PageStore& store, const EditorState& editor);

// Next page; on the last page a blank page is appended first, and an active range that
// ends at the last page grows with it. A failed append changes nothing.
void advancePage(PageStore& store);
void previousPage(PageStore& store);
// A blank page right after the current one becomes current; rolls back like an append.
void insertPage(PageStore& store);
// Removes the current page unless it is the only one. The page and its history are kept
// for undeletePage, the newest deletions first, as long as all that are kept fit in
// DELETED_PAGE_BYTES (the latest one always is); when that memory cannot be had for the
// list, the page is released as it goes.
void deletePage(PageStore& store);
// Removes the current page as deletePage does, but for good: the page was never the user's
// (an append taken back), so undeletePage does not offer it.
void dropPage(PageStore& store);
constexpr size_t DELETED_PAGE_BYTES = size_t(64) << 20;
// The page deleted last comes back at the index it had (the end of the store when that is
// now past it) as the current page, with its history; an active range that ends at the last
// page grows with the store, as for insertPage. False when no deleted page is kept or the
// list of pages cannot grow.
bool undeletePage(PageStore& store);
// Current page becomes a copy of the one before it (with an undo snapshot).
void copyPreviousPage(PageStore& store);
void setFirstActive(PageStore& store);
void setLastActive(PageStore& store);
// One step of playback: currentpage moves on through the active range (to firstactive
// once it passes lastactive). The caller keeps the pace.
void playbackStep(PageStore& store);

}  // namespace lg
