// The window title and the cursor frame's pulse, both driven by the elapsed time.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// The title for elapsed milliseconds t: the help hint during the first 768 ms of every
// 8192 ms, otherwise the status line of the current page, the active range, the cursor and
// the colours, counted from 1. Before its closing bracket the status line names a tool
// other than the pen ("   tool:box") and the size of a selection, marked, floating or being
// dragged ("   selection:12x5"). While a live output runs, the hint and the status line end
// in "   live:" and its label.
void formatWindowTitle(const PageStore& store, const EditorState& editor, const DrawingState& drawing, int32_t t,
                       char (&title)[256], const char* live = nullptr);

// The name of a tool as the title shows it.
const char* toolName(Tool tool);

// Long work as the title and the converter's progress line say it: "loading 412 / 1800
// frames", "loading 412 / ~1800 frames" for a guessed count, "loading 412 frames" without
// one, "saving 12 / 40 pages". Gives the characters written.
int formatWork(const WorkProgress& work, char* text, size_t size);

// The share of the work done, 0 to 1; 0 when its count is not known.
double workShare(const WorkProgress& work);

// Grey level of the pulsing cursor frame at elapsed milliseconds t.
float cursorGrey(int32_t t);

}  // namespace lg
