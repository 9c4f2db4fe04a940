// Drawing tools on the current page, at the editor's cursor with its drawcolor. Each change
// is preceded by an undo snapshot; nothing here allocates. Indices must be below numcolors
// (the command map guarantees it).
#pragma once

#include "core/lumagrid.h"

namespace lg {

// The dot under the cursor gets index; records nothing when it already holds it.
void paintDot(PageStore& store, const EditorState& editor, int32_t index);

// A mouse stroke: a button goes down (button 0..31), the pointer paints while any is held,
// and the last button up ends it. All the dots of one stroke are one undo step: the snapshot
// is taken before its first dot that changes something, so a press on a dot of the same
// colour followed by a drag still goes back to the page before the press. Anything else
// recorded meanwhile (a key, undo, another page) makes the next dot of the stroke a step of
// its own. Without a stroke, strokeDot paints like paintDot.
void pressButton(EditorState& editor, int button);
void releaseButton(EditorState& editor, int button);
void strokeDot(PageStore& store, EditorState& editor, int32_t index);
// A line of the stroke from (fromx, fromy) to the cursor, as strokeDot paints a dot: Shift
// and a click with the pen join the clicked dot to the last one the pen painted.
void strokeLine(PageStore& store, EditorState& editor, int32_t fromx, int32_t fromy, int32_t index);
void selectColor(EditorState& editor, int32_t index);
// Every dot gets drawcolor; always records a snapshot.
void clearPage(PageStore& store, const EditorState& editor);
// The 4-connected region of the cursor dot's colour gets drawcolor.
void floodFill(PageStore& store, const EditorState& editor);

enum class CursorStep { Left, Up, Right, Down };
// Moves the cursor one dot (staying at the border), then paints drawcolor if drawlock is on.
void stepCursor(PageStore& store, EditorState& editor, CursorStep step);

}  // namespace lg
