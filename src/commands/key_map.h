// The mapping of keys, special keys, mouse, reshape and menu onto commands. The editor's
// callbacks translate their arguments and call these; tests drive them without a window.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Special-key codes and mouse values, numerically those of the window toolkit.
enum SpecialKey : int {
    KEY_F1 = 1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6,
    KEY_LEFT = 100, KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_PAGE_UP, KEY_PAGE_DOWN, KEY_HOME, KEY_END,
};
constexpr int MOUSE_LEFT_BUTTON = 0;
constexpr int MOUSE_DOWN = 0;

// Esc writes the recovery copy (when pages changed since the last) and ends it before it
// quits.
void keyboardHandler(Lumagrid& app, unsigned char key);
void specialKeyHandler(Lumagrid& app, int key);
// A press begins a mouse stroke (the left button paints its first dot), the drag paints
// with drawcolor, and the stroke ends when no button is held: one undo step in all.
void mouseHandler(Lumagrid& app, int button, int state, int x, int y);
void motionHandler(Lumagrid& app, int x, int y);
void passiveMotionHandler(Lumagrid& app, int x, int y);
// Stores the window size, each side at least 2; width and height come back clamped for
// the caller's viewport.
void reshapeHandler(Lumagrid& app, int& width, int& height);
void menuHandler(Lumagrid& app, int id);

// Window position to cursor dot, clamped to the grid.
void mapWindowToDot(Lumagrid& app, int x, int y);

enum class MenuAction { None, Key, Special };
struct MenuEntry {
    const char* label;
    int id;
    MenuAction action;
    int code;  // character key or special key
};
constexpr int MENU_ENTRY_COUNT = 61;
extern const MenuEntry MENU_ENTRIES[MENU_ENTRY_COUNT];

}  // namespace lg
