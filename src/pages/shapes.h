// The shape tools: line, rectangle, box (filled rectangle), ellipse and disc (filled
// ellipse) between two dots, and Shift's snapping. Nothing here allocates. Coordinates may
// lie off the page (a snapped end can); only dots on the page are drawn. The page's sides
// are assumed below 2^16 (the editor's texture limit keeps them far smaller), which keeps
// the ellipse's error terms inside 64 bits.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Line, Rectangle, Box, Ellipse or Disc.
bool isShapeTool(Tool tool);

// The ends as Shift makes them: a line turns to the nearest multiple of 45 degrees (its end
// moved onto that direction, as far out as the longer of its two sides), a rectangle or box
// becomes a square and an ellipse or disc a circle, of the longer side, growing from the
// first dot towards the second. Other tools keep their ends.
ShapeEnds snapEnds(Tool tool, ShapeEnds ends);

using DotVisitor = void (*)(void* user, int32_t x, int32_t y);

// Every dot of the shape, on the page or not; a dot may be visited more than once.
//  - Line: Bresenham's line, max(|dx|, |dy|) + 1 dots, 8-connected, both ends included; the
//    same dots whichever end is first.
//  - Rectangle: the outline of the rectangle with the two dots as opposite corners; Box: all
//    its dots.
//  - Ellipse: the 8-connected outline of the ellipse inscribed in that rectangle, symmetric
//    about both centre lines and touching its four sides, for even and odd sizes; Disc: the
//    outline and every dot between it on each row.
// A rectangle one dot wide or high gives a line of dots; equal ends give the one dot.
void forEachShapeDot(Tool tool, ShapeEnds ends, DotVisitor visit, void* user);

// Sets the shape's dots that lie on an xres x yres page to index.
void plotShape(Tool tool, ShapeEnds ends, uint8_t* dots, int32_t xres, int32_t yres, uint8_t index);

// Whether plotShape would change a dot.
bool shapeChanges(Tool tool, ShapeEnds ends, const uint8_t* dots, int32_t xres, int32_t yres, uint8_t index);

// The shape onto the current page as one undo step; false (nothing recorded) when it
// changes no dot.
bool drawShape(PageStore& store, Tool tool, ShapeEnds ends, uint8_t index);

}  // namespace lg
