/*
 * Keeps a store's pages as a growable array of StoredPage, each owning its dots and, when the
 * history switch is on, an undo ring of UNDO_SLOTS page-sized buffers. Memory comes from the
 * store's allocate hook or malloc, and every release uses free. Commands that add a page grow the
 * array and build the blank page before changing any index, so a failure leaves the pages as they
 * were. Removed pages can go to a separate deleted list, oldest first, which is trimmed from the
 * front to a byte budget; undeletePage takes its last entry back.
 */
#include "pages/page_store.h"

#include <cstdlib>
#include <cstring>

#include "pages/undo.h"

namespace lg {
namespace {

void* allocateBytes(const PageStore& s, size_t bytes) { return s.allocate ? s.allocate(bytes) : std::malloc(bytes); }

// The list grows by doubling; the old list is kept when the new one cannot be had.
bool ensureCapacity(PageStore& s, int32_t needed) {
    if (needed <= s.capacity) return true;
    // Starts at 4 and doubles until large enough: needing 9 from a capacity of 4 gives 8, then 16.
    int32_t capacity = s.capacity > 0 ? s.capacity : 4;
    while (capacity < needed) capacity *= 2;
    // The new list is had before the old one is freed, and only pagecount entries are copied, not
    // the whole old capacity.
    auto* pages = static_cast<StoredPage*>(allocateBytes(s, sizeof(StoredPage) * size_t(capacity)));
    if (!pages) return false;
    if (s.pagecount > 0) std::memcpy(pages, s.pages, sizeof(StoredPage) * size_t(s.pagecount));
    std::free(s.pages);
    s.pages = pages;
    s.capacity = capacity;
    return true;
}

size_t cursorIndex(const PageStore& s, const EditorState& e) {
    // Row-major with no bounds check, so the cursor must be on the page: (3, 2) on a 128-dot-wide
    // page is 2 * 128 + 3 = 259.
    return size_t(e.cursory) * size_t(s.xres) + size_t(e.cursorx);
}

// A blank page with an empty history, or false with nothing held.
bool newBlankPage(const PageStore& s, StoredPage& page) {
    const size_t size = s.pagesize;
    auto* dots = static_cast<uint8_t*>(allocateBytes(s, size));
    if (!dots) return false;
    uint8_t* ring = nullptr;
    // One block holds all UNDO_SLOTS snapshots; without history the ring stays null. When the ring
    // cannot be had, the dots are freed too, so the caller has nothing to release.
    if (s.history && !(ring = static_cast<uint8_t*>(allocateBytes(s, size * UNDO_SLOTS)))) {
        std::free(dots);
        return false;
    }
    std::memset(dots, 0, size);
    page.dots = dots;
    page.history = UndoHistory{ring, -1, -1};
    return true;
}

void releasePage(StoredPage& page) {
    std::free(page.dots);
    std::free(page.history.ring);
    // Resetting to an empty StoredPage leaves no pointers behind, so the entry can be released
    // again without harm.
    page = StoredPage{};
}

// Keeps a deleted page for undeletePage, dropping the oldest kept ones beyond the budget;
// false when the list cannot grow (the caller releases the page then).
bool keepDeleted(PageStore& s, StoredPage page, int32_t index) {
    // The deleted list grows 8, 16, 32 and so on; a failed growth returns before the page is
    // added, and the caller frees it.
    if (s.deletedcount == s.deletedcapacity) {
        const int32_t capacity = s.deletedcapacity > 0 ? 2 * s.deletedcapacity : 8;
        auto* list = static_cast<DeletedPage*>(allocateBytes(s, sizeof(DeletedPage) * size_t(capacity)));
        if (!list) return false;
        if (s.deletedcount > 0) std::memcpy(list, s.deleted, sizeof(DeletedPage) * size_t(s.deletedcount));
        std::free(s.deleted);
        s.deleted = list;
        s.deletedcapacity = capacity;
    }
    s.deleted[s.deletedcount++] = DeletedPage{page, index};
    // Each kept page is counted as its dots plus UNDO_SLOTS snapshots, ring or not. Entries are
    // dropped from the oldest until the rest fit the budget, but the newest always stays: with 40
    // MiB per page, two kept pages (80 MiB) lose the older one, and one page stays even if alone
    // it were over.
    const size_t perpage = s.pagesize * (UNDO_SLOTS + 1);
    int32_t drop = 0;
    while (s.deletedcount - drop > 1 && size_t(s.deletedcount - drop) * perpage > DELETED_PAGE_BYTES) {
        releasePage(s.deleted[drop].page);
        drop += 1;
    }
    if (drop > 0) {
        // Moves the survivors to the front in the same order, so the newest deletion stays last.
        std::memmove(s.deleted, s.deleted + drop, sizeof(DeletedPage) * size_t(s.deletedcount - drop));
        s.deletedcount -= drop;
    }
    return true;
}

}  // namespace

bool allocatePageStore(PageStore& s, int32_t xres, int32_t yres, int32_t count) {
    s.xres = xres;
    s.yres = yres;
    // Geometry is set and the indices reset before anything is allocated. pagecount rises after
    // each page is built, so releasePageStore on failure frees exactly the pages made.
    s.pagesize = size_t(xres) * size_t(yres);
    s.pagecount = 0;
    s.currentpage = s.firstactive = s.lastactive = 0;
    if (!ensureCapacity(s, count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!newBlankPage(s, s.pages[i])) {
            releasePageStore(s);
            return false;
        }
        s.pagecount = i + 1;
    }
    // The flood-fill stack has one entry per dot of a page.
    s.fillstack = static_cast<uint32_t*>(allocateBytes(s, sizeof(uint32_t) * s.pagesize));
    if (!s.fillstack) {
        releasePageStore(s);
        return false;
    }
    return true;
}

void releasePageStore(PageStore& s) {
    // Frees live and deleted pages and zeroes every count, so the store can be allocated again;
    // the allocate hook and history switch are left as they are.
    for (int32_t i = 0; i < s.pagecount; ++i) releasePage(s.pages[i]);
    for (int32_t i = 0; i < s.deletedcount; ++i) releasePage(s.deleted[i].page);
    std::free(s.deleted);
    s.deleted = nullptr;
    s.deletedcount = s.deletedcapacity = 0;
    std::free(s.pages);
    std::free(s.fillstack);
    s.pages = nullptr;
    s.fillstack = nullptr;
    s.capacity = s.pagecount = 0;
    s.currentpage = s.firstactive = s.lastactive = 0;
}

uint8_t* currentDots(PageStore& s) { return s.pages[s.currentpage].dots; }
const uint8_t* currentDots(const PageStore& s) { return s.pages[s.currentpage].dots; }

uint8_t& cursorDot(PageStore& s, const EditorState& e) { return currentDots(s)[cursorIndex(s, e)]; }
uint8_t cursorDot(const PageStore& s, const EditorState& e) { return currentDots(s)[cursorIndex(s, e)]; }

void advancePage(PageStore& s) {
    // Not on the last page: only moves on, nothing is allocated.
    if (s.currentpage < s.pagecount - 1) {
        s.currentpage += 1;
        return;
    }
    StoredPage page;
    // If the list grows but the blank page cannot be had, the store keeps the larger list with the
    // same pages.
    if (!ensureCapacity(s, s.pagecount + 1) || !newBlankPage(s, page)) return;
    // Compared against the old last index before pagecount rises, so only a range ending at the
    // last page grows.
    if (s.lastactive == s.pagecount - 1) s.lastactive += 1;
    s.pages[s.pagecount] = page;
    s.pagecount += 1;
    s.currentpage += 1;
    s.changes += 1;
}

void previousPage(PageStore& s) {
    if (s.currentpage > 0) s.currentpage -= 1;
}

void insertPage(PageStore& s) {
    StoredPage page;
    if (!ensureCapacity(s, s.pagecount + 1) || !newBlankPage(s, page)) return;
    if (s.lastactive == s.pagecount - 1) s.lastactive += 1;
    // With 5 pages and current 2: current becomes 3, pages 3 and 4 move to 4 and 5, and the blank
    // page takes index 3.
    s.currentpage += 1;
    std::memmove(&s.pages[s.currentpage + 1], &s.pages[s.currentpage],
                 sizeof(StoredPage) * size_t(s.pagecount - s.currentpage));
    s.pagecount += 1;
    s.pages[s.currentpage] = page;
    s.changes += 1;
}

namespace {

void removeCurrent(PageStore& s, bool keep) {
    if (s.pagecount <= 1) return;
    // With keep, the page's buffers move to the deleted list; otherwise, or when that list cannot
    // grow, they are freed.
    if (!keep || !keepDeleted(s, s.pages[s.currentpage], s.currentpage)) releasePage(s.pages[s.currentpage]);
    std::memmove(&s.pages[s.currentpage], &s.pages[s.currentpage + 1],
                 sizeof(StoredPage) * size_t(s.pagecount - s.currentpage - 1));
    s.pagecount -= 1;
    // Indices left pointing one past the new end are pulled back: with 4 pages and lastactive 3,
    // removing page 3 leaves lastactive 2.
    if (s.lastactive == s.pagecount) s.lastactive = s.pagecount - 1;
    if (s.firstactive == s.pagecount) s.firstactive = s.pagecount - 1;
    if (s.currentpage == s.pagecount) s.currentpage = s.pagecount - 1;
    s.changes += 1;
}

}  // namespace

void deletePage(PageStore& s) { removeCurrent(s, true); }
void dropPage(PageStore& s) { removeCurrent(s, false); }

bool undeletePage(PageStore& s) {
    if (s.deletedcount == 0 || !ensureCapacity(s, s.pagecount + 1)) return false;
    const DeletedPage& d = s.deleted[s.deletedcount - 1];
    // A page deleted at index 7 from a store that now has 5 pages comes back at index 5, the end.
    const int32_t index = d.index < s.pagecount ? d.index : s.pagecount;
    if (s.lastactive == s.pagecount - 1) s.lastactive += 1;
    std::memmove(&s.pages[index + 1], &s.pages[index], sizeof(StoredPage) * size_t(s.pagecount - index));
    s.pages[index] = d.page;
    s.pagecount += 1;
    // Dropping the entry without freeing hands its buffers back to the page list.
    s.deletedcount -= 1;
    s.currentpage = index;
    s.changes += 1;
    return true;
}

void copyPreviousPage(PageStore& s) {
    if (s.currentpage <= 0) return;
    // The snapshot comes first, so undo brings back the dots about to be overwritten.
    saveUndoSnapshot(s);
    std::memcpy(s.pages[s.currentpage].dots, s.pages[s.currentpage - 1].dots, s.pagesize);
}

void setFirstActive(PageStore& s) { s.firstactive = s.currentpage; }
void setLastActive(PageStore& s) { s.lastactive = s.currentpage; }

void playbackStep(PageStore& s) {
    s.currentpage += 1;
    // With range 2..4, current 4 steps to 2; from 0 it steps to 1, entering the range only by
    // counting up.
    if (s.currentpage > s.lastactive) s.currentpage = s.firstactive;
}

}  // namespace lg
