// The texel image of the current page and the window title; the OpenGL drawing of both
// lives in the editor front end.
#pragma once

#include "app/lumagrid.h"

namespace lg {

constexpr uint32_t CHECKER_FIRST = 0x00FF00CC;   // stencil dot where x XOR y is even
constexpr uint32_t CHECKER_SECOND = 0x00CC00FF;  // ... and where it is odd

// Smallest power of two that is at least n (1 for n <= 1).
int32_t texturePowerOfTwo(int32_t n);

// Rewrites every texel of the texel buffer from the current page, the drawing and colour
// schemes and stencil mode. Allocates nothing.
void buildTexelBuffer(Lumagrid& app);

// The 4x4 block of one colour under a drawing scheme (rows top to bottom).
void dotPattern(uint32_t color, int32_t drawingscheme, uint32_t block[16]);

// The title for elapsed milliseconds t: the help hint during the first 768 ms of every
// 8192 ms, otherwise the status line.
void formatWindowTitle(const Lumagrid& app, int32_t t, char (&title)[256]);

// Grey level of the pulsing cursor frame at elapsed milliseconds t.
float cursorGrey(int32_t t);

}  // namespace lg
