// Drawing tools on the current page. Each change is preceded by an undo snapshot; nothing
// here allocates. Indices must be below numcolors (the command map guarantees it).
#pragma once

#include "app/lumagrid.h"

namespace lg {

// The dot under the cursor gets index; records nothing when it already holds it.
void paintDot(Lumagrid& app, int32_t index);
void selectColor(Lumagrid& app, int32_t index);
// Every dot gets drawcolor; always records a snapshot.
void clearPage(Lumagrid& app);
// The 4-connected region of the cursor dot's colour gets drawcolor.
void floodFill(Lumagrid& app);

enum class CursorStep { Left, Up, Right, Down };
// Moves the cursor one dot (staying at the border), then paints drawcolor if drawlock is on.
void stepCursor(Lumagrid& app, CursorStep step);

}  // namespace lg
