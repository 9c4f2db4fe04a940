#include "pages/shapes.h"

#include <cstdlib>

#include "pages/page_store.h"
#include "pages/undo.h"

namespace lg {
namespace {

int32_t sign(int32_t v) { return v < 0 ? -1 : 1; }

void line(ShapeEnds e, DotVisitor visit, void* user) {
    // Drawn from the leftmost (then topmost) end, so both drag directions give one line.
    if (e.x0 > e.x1 || (e.x0 == e.x1 && e.y0 > e.y1)) e = ShapeEnds{e.x1, e.y1, e.x0, e.y0};
    const int32_t dx = e.x1 - e.x0, dy = -std::abs(e.y1 - e.y0);
    const int32_t sy = e.y0 < e.y1 ? 1 : -1;
    int32_t err = dx + dy;
    int32_t x = e.x0, y = e.y0;
    for (;;) {
        visit(user, x, y);
        if (x == e.x1 && y == e.y1) return;
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += 1;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void rectangle(ShapeEnds e, bool filled, DotVisitor visit, void* user) {
    const int32_t left = e.x0 < e.x1 ? e.x0 : e.x1, right = e.x0 < e.x1 ? e.x1 : e.x0;
    const int32_t top = e.y0 < e.y1 ? e.y0 : e.y1, bottom = e.y0 < e.y1 ? e.y1 : e.y0;
    for (int32_t y = top; y <= bottom; ++y) {
        if (filled || y == top || y == bottom) {
            for (int32_t x = left; x <= right; ++x) visit(user, x, y);
        } else {
            visit(user, left, y);
            visit(user, right, y);
        }
    }
}

// Rows of an ellipse as spans: the outline's dots on row y are left and right; a filled
// ellipse takes every dot between them. Error-driven midpoint stepping over the bounding
// rectangle itself, so even sizes (a centre between two dots) come out as exactly as odd
// ones: it starts at the side dots of the middle row(s) and walks both halves toward the
// top and bottom rows, mirrored about both centre lines.
void ellipse(ShapeEnds e, bool filled, DotVisitor visit, void* user) {
    int64_t x0 = e.x0 < e.x1 ? e.x0 : e.x1, x1 = e.x0 < e.x1 ? e.x1 : e.x0;
    const int64_t top = e.y0 < e.y1 ? e.y0 : e.y1;
    int64_t a = x1 - x0, b = std::abs(int64_t(e.y1) - int64_t(e.y0));
    const int64_t odd = b & 1;
    int64_t dx = 4 * (1 - a) * b * b, dy = 4 * (odd + 1) * a * a;
    int64_t err = dx + dy + odd * a * a;
    int64_t y0 = top + (b + 1) / 2, y1 = y0 - odd;
    const int64_t stepx = 8 * b * b, stepy = 8 * a * a;

    // A filled row is spanned once, when it is first reached: its outline dots are then
    // furthest apart.
    bool newrow = true;
    auto span = [&](int64_t l, int64_t r, int64_t y) {
        if (filled) {
            if (!newrow) return;
            for (int64_t x = l; x <= r; ++x) visit(user, int32_t(x), int32_t(y));
        } else {
            visit(user, int32_t(l), int32_t(y));
            visit(user, int32_t(r), int32_t(y));
        }
    };
    do {
        span(x0, x1, y0);
        span(x0, x1, y1);
        newrow = false;
        const int64_t e2 = 2 * err;
        if (e2 <= dy) {
            y0 += 1;
            y1 -= 1;
            err += dy += stepy;
            newrow = true;
        }
        if (e2 >= dx || 2 * err > dy) {
            x0 += 1;
            x1 -= 1;
            err += dx += stepx;
        }
    } while (x0 <= x1);
    // Flat ellipses (one or two dots wide) stop before their tips: the rest of the column.
    newrow = true;
    while (y0 - y1 <= b) {
        span(x0 - 1, x1 + 1, y0++);
        span(x0 - 1, x1 + 1, y1--);
    }
}

struct Plot {
    uint8_t* dots;
    int32_t xres, yres;
    uint8_t index;
};

struct Probe {
    const uint8_t* dots;
    int32_t xres, yres;
    uint8_t index;
    bool changes;  // set when a dot on the page would change
};

void setDot(void* user, int32_t x, int32_t y) {
    auto& p = *static_cast<Plot*>(user);
    if (x >= 0 && y >= 0 && x < p.xres && y < p.yres) p.dots[size_t(y) * size_t(p.xres) + size_t(x)] = p.index;
}

void findChange(void* user, int32_t x, int32_t y) {
    auto& p = *static_cast<Probe*>(user);
    if (x >= 0 && y >= 0 && x < p.xres && y < p.yres && p.dots[size_t(y) * size_t(p.xres) + size_t(x)] != p.index) {
        p.changes = true;
    }
}

}  // namespace

bool isShapeTool(Tool tool) {
    return tool == Tool::Line || tool == Tool::Rectangle || tool == Tool::Box || tool == Tool::Ellipse ||
           tool == Tool::Disc;
}

ShapeEnds snapEnds(Tool tool, ShapeEnds e) {
    if (!isShapeTool(tool)) return e;
    const int32_t dx = e.x1 - e.x0, dy = e.y1 - e.y0;
    const int64_t adx = std::abs(dx), ady = std::abs(dy);
    const int32_t side = int32_t(adx > ady ? adx : ady);
    if (tool == Tool::Line) {
        // Within 22.5 degrees of an axis (tan 22.5 = sqrt 2 - 1): (adx + ady)^2 <= 2 adx^2.
        const int64_t sum = (adx + ady) * (adx + ady);
        if (sum <= 2 * adx * adx) return ShapeEnds{e.x0, e.y0, e.x1, e.y0};
        if (sum <= 2 * ady * ady) return ShapeEnds{e.x0, e.y0, e.x0, e.y1};
    }
    return ShapeEnds{e.x0, e.y0, e.x0 + sign(dx) * side, e.y0 + sign(dy) * side};
}

void forEachShapeDot(Tool tool, ShapeEnds ends, DotVisitor visit, void* user) {
    switch (tool) {
        case Tool::Line: line(ends, visit, user); break;
        case Tool::Rectangle: rectangle(ends, false, visit, user); break;
        case Tool::Box: rectangle(ends, true, visit, user); break;
        case Tool::Ellipse: ellipse(ends, false, visit, user); break;
        case Tool::Disc: ellipse(ends, true, visit, user); break;
        default: break;
    }
}

void plotShape(Tool tool, ShapeEnds ends, uint8_t* dots, int32_t xres, int32_t yres, uint8_t index) {
    Plot p{dots, xres, yres, index};
    forEachShapeDot(tool, ends, setDot, &p);
}

bool shapeChanges(Tool tool, ShapeEnds ends, const uint8_t* dots, int32_t xres, int32_t yres, uint8_t index) {
    Probe p{dots, xres, yres, index, false};
    forEachShapeDot(tool, ends, findChange, &p);
    return p.changes;
}

bool drawShape(PageStore& s, Tool tool, ShapeEnds ends, uint8_t index) {
    if (!shapeChanges(tool, ends, currentDots(s), s.xres, s.yres, index)) return false;
    saveUndoSnapshot(s);
    plotShape(tool, ends, currentDots(s), s.xres, s.yres, index);
    return true;
}

}  // namespace lg
