// The mapping of keys, special keys, mouse, reshape and menu onto commands. The editor's
// callbacks translate their arguments and call these; tests drive them without a window.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Special-key codes and mouse values, numerically those of the window toolkit.
enum SpecialKey : int {
    KEY_F1 = 1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7,
    KEY_LEFT = 100, KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_PAGE_UP, KEY_PAGE_DOWN, KEY_HOME, KEY_END,
    KEY_DELETE = 111, KEY_SHIFT_L, KEY_SHIFT_R,
};
constexpr int MOUSE_LEFT_BUTTON = 0;
constexpr int MOUSE_MIDDLE_BUTTON = 1;
constexpr int MOUSE_DOWN = 0;
constexpr int MOD_SHIFT = 1;  // in mouseHandler's modifiers

// Character codes of the keys the tools add.
constexpr unsigned char KEY_CTRL_A = 1, KEY_CTRL_C = 3, KEY_CTRL_V = 22, KEY_CTRL_X = 24, KEY_ENTER = 13,
                        KEY_DEL = 127, KEY_ESC = 27;

// Every command but those that act on the floating selection (moving, flipping, copying,
// putting it down) and those that only change the view first puts a floating selection
// onto its page, so nothing floats unseen past a page change, a load or a save.
//
// Esc, in this order: cancels a shape or selection being dragged; drops a floating and a
// marked selection; otherwise writes the recovery copy (when pages changed since the last),
// ends it and quits.
// While a load or save runs (WorkState::running), Esc cancels it instead, and the other keys,
// the special keys and the mouse do nothing; the pointer still moves the cursor.
void keyboardHandler(Lumagrid& app, unsigned char key);
// The Shift keys (KEY_SHIFT_L, KEY_SHIFT_R) are held from their press to their release
// (specialUpHandler), so a drag snaps from the moment Shift goes down.
void specialKeyHandler(Lumagrid& app, int key);
void specialUpHandler(Lumagrid& app, int key);
// The left button: with the pen a press begins a mouse stroke (its first dot; with Shift a
// line from the last dot the pen painted), the drag paints with drawcolor, and the stroke
// ends when no button is held: one undo step in all. With a shape tool the shape runs from
// the press to the release, shown while the button is held and drawn at the release; with
// the select tool that rectangle becomes the marked selection. A press inside a floating
// selection carries it instead. The middle button picks the shown dot's colour as
// drawcolor. modifiers: MOD_SHIFT when the toolkit reports Shift at the press; a Shift key
// counts only while both it and the toolkit say it is held.
void mouseHandler(Lumagrid& app, int button, int state, int x, int y, int modifiers = 0);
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
constexpr int MENU_ENTRY_COUNT = 83;
extern const MenuEntry MENU_ENTRIES[MENU_ENTRY_COUNT];

}  // namespace lg
