// The page store: ordered pages, each with its own undo history, the current page and the
// active range. None of the commands allocate except an append or insert, which roll back
// when memory runs out.
#pragma once

#include "app/lumagrid.h"

namespace lg {

// count blank pages with empty histories; false (and nothing held) when memory runs out.
bool allocatePageStore(Lumagrid& app, int32_t count);
void releasePageStore(Lumagrid& app);

// Dots of the current page.
uint8_t* currentDots(Lumagrid& app);
const uint8_t* currentDots(const Lumagrid& app);

// Next page; on the last page a blank page is appended first, and an active range that
// ends at the last page grows with it. A failed append changes nothing.
void advancePage(Lumagrid& app);
void previousPage(Lumagrid& app);
// A blank page right after the current one becomes current; rolls back like an append.
void insertPage(Lumagrid& app);
// Removes the current page unless it is the only one.
void deletePage(Lumagrid& app);
// Current page becomes a copy of the one before it (with an undo snapshot).
void copyPreviousPage(Lumagrid& app);
void setFirstActive(Lumagrid& app);
void setLastActive(Lumagrid& app);
// While playback is on: wait 25 ms, then step currentpage through the active range.
void playbackStep(Lumagrid& app);

}  // namespace lg
