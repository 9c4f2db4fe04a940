// The window title and the cursor frame's pulse, both driven by the elapsed time.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// The title for elapsed milliseconds t: the help hint during the first 768 ms of every
// 8192 ms, otherwise the status line of the current page, the active range, the cursor and
// the colours, counted from 1. Before its closing bracket the status line names a tool
// other than the pen ("   tool:box") and the size of a selection, marked, floating or being
// dragged ("   selection:12x5").
void formatWindowTitle(const PageStore& store, const EditorState& editor, const DrawingState& drawing, int32_t t,
                       char (&title)[256]);

// The name of a tool as the title shows it.
const char* toolName(Tool tool);

// Grey level of the pulsing cursor frame at elapsed milliseconds t.
float cursorGrey(int32_t t);

}  // namespace lg
