/*
 * Works on the marked rectangle, the clipboard and the floating selection, whose dots are held as
 * Sprites: a dots buffer and an opacity buffer of the same size, row-major with the sprite's width
 * as stride. The floating sprite's buffers are page-sized and allocated once by
 * createDrawingState, so floatSprite only copies into them, cutting larger sources to the page;
 * the clipboard's are allocated on the first copy. Page-writing commands first check whether any
 * dot would change, and only then take an undo snapshot and write, so a command that changes
 * nothing leaves no undo step. A floating selection remembers its page and reaches it only through
 * commitFloating or pasteIntoActiveRange.
 */
#include "pages/selection.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "pages/page_store.h"
#include "pages/undo.h"

namespace lg {
namespace {

int32_t clampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool allocateSprite(Sprite& sprite, size_t capacity) {
    sprite.dots = static_cast<uint8_t*>(std::malloc(capacity));
    sprite.opaque = static_cast<uint8_t*>(std::malloc(capacity));
    // Both buffers or neither: when one allocation fails the other is freed and the sprite reset.
    if (!sprite.dots || !sprite.opaque) {
        std::free(sprite.dots);
        std::free(sprite.opaque);
        sprite = Sprite{};
        return false;
    }
    sprite.capacity = capacity;
    return true;
}

void releaseSprite(Sprite& sprite) {
    std::free(sprite.dots);
    std::free(sprite.opaque);
    sprite = Sprite{};
}

// The marked rectangle cut to the page; width 0 when nothing of it is on the page.
DotRect markedOnPage(const DrawingState& d, const PageStore& s) {
    const DotRect& r = d.selection;
    if (r.width <= 0 || r.height <= 0) return DotRect{};
    // Edges are clamped to 0..xres and 0..yres: x -3 with width 10 gives left 0, right 7, width 7;
    // x 130 on a 128-wide page gives left = right = 128, so an empty rectangle.
    const int32_t left = clampInt(r.x, 0, s.xres), right = clampInt(r.x + r.width, 0, s.xres);
    const int32_t top = clampInt(r.y, 0, s.yres), bottom = clampInt(r.y + r.height, 0, s.yres);
    if (left >= right || top >= bottom) return DotRect{};
    return DotRect{left, top, right - left, bottom - top};
}

// Mirrors `count` bytes starting at p, `step` bytes apart.
void reverse(uint8_t* p, int32_t count, size_t step) {
    // Swaps from both ends toward the middle; a step of 1 mirrors a row, a step of the stride
    // mirrors a column. A count of 0 or 1 swaps nothing.
    for (int32_t i = 0, j = count - 1; i < j; ++i, --j) {
        uint8_t& a = p[size_t(i) * step];
        uint8_t& b = p[size_t(j) * step];
        const uint8_t t = a;
        a = b;
        b = t;
    }
}

// Mirrors a w x h block of a buffer whose rows are `stride` bytes apart.
void flipBlock(uint8_t* block, int32_t w, int32_t h, size_t stride, bool leftright) {
    if (leftright) {
        for (int32_t y = 0; y < h; ++y) reverse(block + size_t(y) * stride, w, 1);
    } else {
        for (int32_t x = 0; x < w; ++x) reverse(block + size_t(x), h, stride);
    }
}

}  // namespace

bool createDrawingState(DrawingState& d, size_t pagesize) {
    // The clipboard is left empty here; copySelection allocates it when first needed.
    d = DrawingState{};
    return allocateSprite(d.floating.sprite, pagesize);
}

void releaseDrawingState(DrawingState& d) {
    releaseSprite(d.floating.sprite);
    releaseSprite(d.clipboard.sprite);
    d = DrawingState{};
}

DotRect rectBetween(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t left = x0 < x1 ? x0 : x1, top = y0 < y1 ? y0 : y1;
    // Corners are inclusive: (5, 2) and (1, 4) give x 1, y 2, width 5, height 3.
    return DotRect{left, top, (x0 < x1 ? x1 : x0) - left + 1, (y0 < y1 ? y1 : y0) - top + 1};
}

bool rectContains(const DotRect& r, int32_t x, int32_t y) {
    // Written as differences from the corner; a rectangle of width or height 0 contains no dot.
    return x >= r.x && y >= r.y && x - r.x < r.width && y - r.y < r.height;
}

DotRect floatingRect(const FloatingSelection& f) {
    if (!f.active) return DotRect{};
    return DotRect{f.x, f.y, f.sprite.width, f.sprite.height};
}

int32_t transparentIndex(const EditorState& e, uint32_t stencilcolor) {
    // -1 matches no uint8_t dot value, so with stencil mode off no dot is transparent.
    return e.stencilmode ? int32_t(stencilcolor) : -1;
}

bool floatSprite(DrawingState& d, const PageStore& s, const uint8_t* dots, const uint8_t* opaque, int32_t width,
                 int32_t height, int32_t x, int32_t y) {
    if (width <= 0 || height <= 0) return false;
    FloatingSelection& f = d.floating;
    // The sprite is cut to the page, but source rows keep their own width as stride: a 200-wide
    // source on a 128-wide page copies the first 128 dots of each row, reading rows 200 apart.
    const int32_t w = width < s.xres ? width : s.xres;
    const int32_t h = height < s.yres ? height : s.yres;
    for (int32_t row = 0; row < h; ++row) {
        const size_t from = size_t(row) * size_t(width);
        std::memcpy(f.sprite.dots + size_t(row) * size_t(w), dots + from, size_t(w));
        if (opaque) {
            std::memcpy(f.sprite.opaque + size_t(row) * size_t(w), opaque + from, size_t(w));
        } else {
            // A null opacity makes every dot opaque.
            std::memset(f.sprite.opaque + size_t(row) * size_t(w), 1, size_t(w));
        }
    }
    f.sprite.width = w;
    f.sprite.height = h;
    f.active = true;
    f.moving = false;
    f.page = s.currentpage;
    f.revision += 1;
    // The marked rectangle is cleared, and the position goes through moveFloating so it is clamped
    // like any later move.
    d.selection = DotRect{};
    moveFloating(d, s, x, y);
    return true;
}

void moveFloating(DrawingState& d, const PageStore& s, int32_t x, int32_t y) {
    FloatingSelection& f = d.floating;
    // Allows x from 1 - width to xres - 1: for width 10 on 128 dots that is -9..127, and at -9
    // only the sprite's last column is on the page.
    f.x = clampInt(x, 1 - f.sprite.width, s.xres - 1);
    f.y = clampInt(y, 1 - f.sprite.height, s.yres - 1);
}

void flipFloating(FloatingSelection& f, bool leftright) {
    if (!f.active) return;
    // Both buffers are mirrored with the same geometry, so each dot keeps its opacity.
    flipBlock(f.sprite.dots, f.sprite.width, f.sprite.height, size_t(f.sprite.width), leftright);
    flipBlock(f.sprite.opaque, f.sprite.width, f.sprite.height, size_t(f.sprite.width), leftright);
    f.revision += 1;
}

void dropFloating(DrawingState& d) {
    // Only the flags change; the page-sized buffers stay for the next floatSprite.
    d.floating.active = false;
    d.floating.moving = false;
}

bool stampFloating(const FloatingSelection& f, uint8_t* dots, int32_t xres, int32_t yres, int32_t transparent) {
    if (!f.active) return false;
    bool changed = false;
    const int32_t left = clampInt(f.x, 0, xres), right = clampInt(f.x + f.sprite.width, 0, xres);
    const int32_t top = clampInt(f.y, 0, yres), bottom = clampInt(f.y + f.sprite.height, 0, yres);
    for (int32_t y = top; y < bottom; ++y) {
        // from + x is the sprite index of page dot x on row y: with f.x -2, f.y 3 and width 5,
        // page dot (0, 4) is (4 - 3) * 5 + 2 + 0 = 7, row 1 column 2 of the sprite.
        const ptrdiff_t from = ptrdiff_t(y - f.y) * f.sprite.width - f.x;  // + x: the sprite's dot
        uint8_t* line = dots + size_t(y) * size_t(xres);
        for (int32_t x = left; x < right; ++x) {
            const uint8_t v = f.sprite.dots[from + x];
            // Transparent, see-through and already equal dots are skipped, so changed is true only
            // after a real write.
            if (!f.sprite.opaque[from + x] || int32_t(v) == transparent || line[x] == v) continue;
            line[x] = v;
            changed = true;
        }
    }
    return changed;
}

namespace {

// Onto one page as one undo step, when it changes a dot there.
void stampOntoPage(const FloatingSelection& f, PageStore& s, int32_t page, int32_t transparent) {
    const int32_t left = clampInt(f.x, 0, s.xres), right = clampInt(f.x + f.sprite.width, 0, s.xres);
    const int32_t top = clampInt(f.y, 0, s.yres), bottom = clampInt(f.y + f.sprite.height, 0, s.yres);
    const uint8_t* dots = s.pages[page].dots;
    bool changes = false;
    // Applies stampFloating's tests without writing and stops at the first dot that would change,
    // so the snapshot is taken only when the stamp does something.
    for (int32_t y = top; y < bottom && !changes; ++y) {
        const ptrdiff_t from = ptrdiff_t(y - f.y) * f.sprite.width - f.x;
        const uint8_t* line = dots + size_t(y) * size_t(s.xres);
        for (int32_t x = left; x < right && !changes; ++x) {
            const uint8_t v = f.sprite.dots[from + x];
            changes = f.sprite.opaque[from + x] && int32_t(v) != transparent && line[x] != v;
        }
    }
    if (!changes) return;
    // The snapshot is taken on the given page, not the current one.
    saveUndoSnapshotAt(s, page);
    stampFloating(f, s.pages[page].dots, s.xres, s.yres, transparent);
}

}  // namespace

bool commitFloating(DrawingState& d, PageStore& s, int32_t transparent) {
    if (!d.floating.active) return false;
    // When its page is no longer in the store, no dot is written, but the selection is still
    // dropped and true returned.
    if (d.floating.page >= 0 && d.floating.page < s.pagecount) stampOntoPage(d.floating, s, d.floating.page, transparent);
    dropFloating(d);
    return true;
}

bool pasteIntoActiveRange(DrawingState& d, PageStore& s, int32_t transparent) {
    if (!d.floating.active || s.firstactive > s.lastactive) return false;
    // Each page is probed on its own, so only pages that change get an undo step.
    for (int32_t page = s.firstactive; page <= s.lastactive; ++page) stampOntoPage(d.floating, s, page, transparent);
    dropFloating(d);
    return true;
}

bool copySelection(DrawingState& d, const PageStore& s) {
    Sprite& clip = d.clipboard.sprite;
    // Allocated page-sized on first use and kept; when that fails the clipboard stays empty and
    // false is returned.
    if (!clip.dots && !allocateSprite(clip, s.pagesize)) return false;
    const FloatingSelection& f = d.floating;
    if (f.active) {
        // Copies the floating sprite with its opacity and position; the floating selection stays
        // where it is.
        const size_t size = size_t(f.sprite.width) * size_t(f.sprite.height);
        std::memcpy(clip.dots, f.sprite.dots, size);
        std::memcpy(clip.opaque, f.sprite.opaque, size);
        clip.width = f.sprite.width;
        clip.height = f.sprite.height;
        d.clipboard.x = f.x;
        d.clipboard.y = f.y;
        return true;
    }
    const DotRect r = markedOnPage(d, s);
    if (r.width == 0) return false;
    const uint8_t* dots = currentDots(s);
    // Rows are read with the page's stride and written with the marked width as stride; every
    // copied dot is made opaque.
    for (int32_t y = 0; y < r.height; ++y) {
        std::memcpy(clip.dots + size_t(y) * size_t(r.width), dots + size_t(r.y + y) * size_t(s.xres) + size_t(r.x),
                    size_t(r.width));
    }
    std::memset(clip.opaque, 1, size_t(r.width) * size_t(r.height));
    clip.width = r.width;
    clip.height = r.height;
    d.clipboard.x = r.x;
    d.clipboard.y = r.y;
    return true;
}

bool clearSelection(DrawingState& d, PageStore& s) {
    if (d.floating.active) {
        dropFloating(d);
        return true;
    }
    const DotRect r = markedOnPage(d, s);
    if (r.width == 0) return false;
    uint8_t* dots = currentDots(s);
    bool changes = false;
    // Stops at the first nonzero dot; an area that is already all colour 0 returns true without a
    // snapshot.
    for (int32_t y = 0; y < r.height && !changes; ++y) {
        const uint8_t* line = dots + size_t(r.y + y) * size_t(s.xres) + size_t(r.x);
        for (int32_t x = 0; x < r.width && !changes; ++x) changes = line[x] != 0;
    }
    if (!changes) return true;
    saveUndoSnapshot(s);
    for (int32_t y = 0; y < r.height; ++y) std::memset(dots + size_t(r.y + y) * size_t(s.xres) + size_t(r.x), 0, size_t(r.width));
    return true;
}

bool pasteClipboard(DrawingState& d, const PageStore& s) {
    const Clipboard& c = d.clipboard;
    // floatSprite refuses a clipboard with no width or height.
    return floatSprite(d, s, c.sprite.dots, c.sprite.opaque, c.sprite.width, c.sprite.height, c.x, c.y);
}

bool flipArea(const DrawingState& d, PageStore& s, bool leftright) {
    DotRect r = markedOnPage(d, s);
    // Without a marked area, the whole page is mirrored.
    if (r.width == 0) r = DotRect{0, 0, s.xres, s.yres};
    uint8_t* block = currentDots(s) + size_t(r.y) * size_t(s.xres) + size_t(r.x);
    const size_t stride = size_t(s.xres);
    bool changes = false;
    for (int32_t y = 0; y < r.height && !changes; ++y) {
        for (int32_t x = 0; x < r.width && !changes; ++x) {
            // Each dot is compared with its mirror: left-right with width 4 pairs x 0 with 3 and 1
            // with 2. An area that is already symmetric leaves no undo step and returns false.
            const int32_t mx = leftright ? r.width - 1 - x : x, my = leftright ? y : r.height - 1 - y;
            changes = block[size_t(y) * stride + size_t(x)] != block[size_t(my) * stride + size_t(mx)];
        }
    }
    if (!changes) return false;
    saveUndoSnapshot(s);
    flipBlock(block, r.width, r.height, stride, leftright);
    return true;
}

}  // namespace lg
