// Drawing tools on the current page, at the editor's cursor with its drawcolor. Each change is preceded by an undo snapshot; nothing
// here allocates. Indices must be below numcolors (the command map guarantees it).
#pragma once

#include "core/lumagrid.h"

namespace lg {

// The dot under the cursor gets index; records nothing when it already holds it.
void paintDot(PageStore& store, const EditorState& editor, int32_t index);
void selectColor(EditorState& editor, int32_t index);
// Every dot gets drawcolor; always records a snapshot.
void clearPage(PageStore& store, const EditorState& editor);
// The 4-connected region of the cursor dot's colour gets drawcolor.
void floodFill(PageStore& store, const EditorState& editor);

enum class CursorStep { Left, Up, Right, Down };
// Moves the cursor one dot (staying at the border), then paints drawcolor if drawlock is on.
void stepCursor(PageStore& store, EditorState& editor, CursorStep step);

}  // namespace lg
