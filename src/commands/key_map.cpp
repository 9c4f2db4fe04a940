#include "commands/key_map.h"

#include "commands/export.h"
#include "commands/import.h"
#include "commands/recovery.h"
#include "pages/page_store.h"
#include "pages/tools.h"
#include "pages/undo.h"

namespace lg {
namespace {

using Command = void (*)(Lumagrid&);

// Colour keys and pen keys name indices up to 15; an index the display does not have
// is ignored rather than allowed onto a page.
void selectIfValid(Lumagrid& app, int32_t index) {
    if (uint32_t(index) < app.settings.numcolors) selectColor(app.editor, index);
}
void paintIfValid(Lumagrid& app, int32_t index) {
    if (uint32_t(index) < app.settings.numcolors) paintDot(app.store, app.editor, index);
}

void zoom(Lumagrid& app, bool in) {
    int w = 0, h = 0;
    app.window.getSize(app.window.user, &w, &h);
    if (in) app.window.requestSize(app.window.user, 2 * w, 2 * h);
    else app.window.requestSize(app.window.user, w / 2, h / 2);
}

void quit(Lumagrid& app) {
    endRecovery(app);
    app.window.quit(app.window.user, 0);
}

struct KeyBinding {
    unsigned char key;
    Command run;
};

constexpr KeyBinding KEYS[] = {
    {27, quit},
    {'+', [](Lumagrid& a) { zoom(a, true); }},
    {'-', [](Lumagrid& a) { zoom(a, false); }},
    {'x', [](Lumagrid& a) { a.editor.stencilmode = !a.editor.stencilmode; }},
    {'v', [](Lumagrid& a) { a.editor.drawingscheme = (a.editor.drawingscheme + 1) % 4; }},
    {'n', [](Lumagrid& a) { a.editor.colorscheme = (a.editor.colorscheme + 1) % 4; }},
    {'c', [](Lumagrid& a) { clearPage(a.store, a.editor); }},
    {'s', [](Lumagrid& a) { exportActiveRange(a, ExportKind::PgmPreview); }},
    {'d', [](Lumagrid& a) { exportActiveRange(a, ExportKind::PgmLinear); }},
    {'a', [](Lumagrid& a) { exportActiveRange(a, ExportKind::TxtPicture); }},
    {'b', [](Lumagrid& a) { exportActiveRange(a, ExportKind::FontPerPage); }},
    {',', [](Lumagrid& a) { exportActiveRange(a, ExportKind::FontAllPages); }},
    {'.', [](Lumagrid& a) { exportActiveRange(a, ExportKind::GifAnimation); }},
    {'h', [](Lumagrid& a) { importTxtPicture(a); }},
    {'l', [](Lumagrid& a) { importPicture(a, DitherMode::Stucki); }},
    {'k', [](Lumagrid& a) { importPicture(a, DitherMode::Ordered); }},
    {'j', [](Lumagrid& a) { importPicture(a, DitherMode::None); }},
    {'m', [](Lumagrid& a) { a.editor.playback = !a.editor.playback; }},
    {'o', [](Lumagrid& a) { importAnimation(a, DitherMode::Stucki); }},
    {'i', [](Lumagrid& a) { importAnimation(a, DitherMode::Ordered); }},
    {'u', [](Lumagrid& a) { importAnimation(a, DitherMode::None); }},
    {'f', [](Lumagrid& a) { floodFill(a.store, a.editor); }},
    {'p', [](Lumagrid& a) { copyPreviousPage(a.store); }},
    {'t', [](Lumagrid& a) { deletePage(a.store); }},
    {'g', [](Lumagrid& a) { insertPage(a.store); }},
    {'q', [](Lumagrid& a) { paintIfValid(a, 0); }},
    {'w', [](Lumagrid& a) { paintIfValid(a, 1); }},
    {'e', [](Lumagrid& a) { paintIfValid(a, 2); }},
    {'r', [](Lumagrid& a) { paintIfValid(a, 3); }},
    {'1', [](Lumagrid& a) { selectIfValid(a, 0); }},
    {'2', [](Lumagrid& a) { selectIfValid(a, 1); }},
    {'3', [](Lumagrid& a) { selectIfValid(a, 2); }},
    {'4', [](Lumagrid& a) { selectIfValid(a, 3); }},
    {'5', [](Lumagrid& a) { selectIfValid(a, 4); }},
    {'6', [](Lumagrid& a) { selectIfValid(a, 5); }},
    {'7', [](Lumagrid& a) { selectIfValid(a, 6); }},
    {'8', [](Lumagrid& a) { selectIfValid(a, 7); }},
    {'9', [](Lumagrid& a) { selectIfValid(a, 8); }},
    {'0', [](Lumagrid& a) { selectIfValid(a, 9); }},
    {' ', [](Lumagrid& a) { a.editor.drawlock = !a.editor.drawlock; }},
    {'z', [](Lumagrid& a) { undo(a.store); }},
    {'y', [](Lumagrid& a) { redo(a.store); }},
};

struct SpecialBinding {
    int key;
    Command run;
};

constexpr SpecialBinding SPECIAL_KEYS[] = {
    {KEY_F1, [](Lumagrid& a) { selectIfValid(a, 10); }},
    {KEY_F2, [](Lumagrid& a) { selectIfValid(a, 11); }},
    {KEY_F3, [](Lumagrid& a) { selectIfValid(a, 12); }},
    {KEY_F4, [](Lumagrid& a) { selectIfValid(a, 13); }},
    {KEY_F5, [](Lumagrid& a) { selectIfValid(a, 14); }},
    {KEY_F6, [](Lumagrid& a) { selectIfValid(a, 15); }},
    {KEY_LEFT, [](Lumagrid& a) { stepCursor(a.store, a.editor, CursorStep::Left); }},
    {KEY_UP, [](Lumagrid& a) { stepCursor(a.store, a.editor, CursorStep::Up); }},
    {KEY_RIGHT, [](Lumagrid& a) { stepCursor(a.store, a.editor, CursorStep::Right); }},
    {KEY_DOWN, [](Lumagrid& a) { stepCursor(a.store, a.editor, CursorStep::Down); }},
    {KEY_PAGE_UP, [](Lumagrid& a) { advancePage(a.store); }},
    {KEY_PAGE_DOWN, [](Lumagrid& a) { previousPage(a.store); }},
    {KEY_HOME, [](Lumagrid& a) { setFirstActive(a.store); }},
    {KEY_END, [](Lumagrid& a) { setLastActive(a.store); }},
};

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

constexpr MenuEntry SEPARATOR(int id) { return {"--------", id, MenuAction::None, 0}; }
constexpr MenuEntry KEY(const char* label, int id, int key) { return {label, id, MenuAction::Key, key}; }
constexpr MenuEntry SPECIAL(const char* label, int id, int key) { return {label, id, MenuAction::Special, key}; }

}  // namespace


const MenuEntry MENU_ENTRIES[MENU_ENTRY_COUNT] = {
    KEY("Undo 'z'", 1, 'z'),
    KEY("Redo 'y'", 2, 'y'),
    SEPARATOR(35),
    KEY("Zoom Window '+'", 3, '+'),
    KEY("Zoom Window '-'", 4, '-'),
    SEPARATOR(36),
    KEY("Stencil/Sprite Mode 'x'", 5, 'x'),
    KEY("DMD Drawing Scheme 'v'", 6, 'v'),
    KEY("DMD Color Scheme 'n'", 34, 'n'),
    SEPARATOR(38),
    KEY("Clear 'c'", 16, 'c'),
    KEY("Floodfill 'f'", 17, 'f'),
    SEPARATOR(39),
    KEY("Load Picture/DMDF (Stucki Dithering) 'l'", 18, 'l'),
    KEY("Load Picture/DMDF (Ordered Dithering) 'k'", 19, 'k'),
    KEY("Load Picture/DMDF (No Dithering) 'j'", 20, 'j'),
    KEY("Load TXT Picture (0..(numcolors-1)) 'h'", 21, 'h'),
    KEY("Load AVI/GIF/DMDF (Stucki Dithering) 'o'", 22, 'o'),
    KEY("Load AVI/GIF/DMDF (Ordered Dithering) 'i'", 23, 'i'),
    KEY("Load AVI/GIF/DMDF (No Dithering) 'u'", 24, 'u'),
    SEPARATOR(44),
    KEY("Save PGM (As in DMD Preview) 's'", 25, 's'),
    KEY("Save PGM (Linearized) 'd'", 26, 'd'),
    KEY("Save TXT Picture (0..(numcolors-1)) 'a'", 27, 'a'),
    KEY("Save DMDF from single frame(s) (fontsize=xres/19 x yres/5) 'b'", 120, 'b'),
    KEY("Save DMDF from all frame(s) (fontsize=xres x yres) ','", 121, ','),
    SEPARATOR(40),
    SPECIAL("Next DMD Page 'PAGE UP'", 28, KEY_PAGE_UP),
    SPECIAL("Previous DMD Page 'PAGE DOWN'", 29, KEY_PAGE_DOWN),
    KEY("Copy from Previous DMD Page 'p'", 30, 'p'),
    SEPARATOR(45),
    KEY("Delete DMD Page 't'", 31, 't'),
    KEY("Insert DMD Page 'g'", 32, 'g'),
    SEPARATOR(43),
    KEY("Playback Animation 'm'", 33, 'm'),
    SPECIAL("Set first DMD Page 'HOME'", 41, KEY_HOME),
    SPECIAL("Set last DMD Page 'END'", 42, KEY_END),
    SEPARATOR(37),
    KEY("Select Color 01 '1'", 7, '1'),
    KEY("Select Color 02 '2'", 8, '2'),
    KEY("Select Color 03 '3'", 9, '3'),
    KEY("Select Color 04 '4'", 10, '4'),
    KEY("Select Color 05 '5'", 105, '5'),
    KEY("Select Color 06 '6'", 106, '6'),
    KEY("Select Color 07 '7'", 107, '7'),
    KEY("Select Color 08 '8'", 108, '8'),
    KEY("Select Color 09 '9'", 109, '9'),
    KEY("Select Color 10 '0'", 110, '0'),
    SPECIAL("Select Color 11 'F1'", 111, KEY_F1),
    SPECIAL("Select Color 12 'F2'", 112, KEY_F2),
    SPECIAL("Select Color 13 'F3'", 113, KEY_F3),
    SPECIAL("Select Color 14 'F4'", 114, KEY_F4),
    SPECIAL("Select Color 15 'F5'", 115, KEY_F5),
    SPECIAL("Select Color 16 'F6'", 116, KEY_F6),
    KEY("Draw Pixel using Color 1 'q'", 11, 'q'),
    KEY("Draw Pixel using Color 2 'w'", 12, 'w'),
    KEY("Draw Pixel using Color 3 'e'", 13, 'e'),
    KEY("Draw Pixel using Color 4 'r'", 14, 'r'),
    KEY("Draw Lock for Cursor Keys 'SPACE'", 15, ' '),
    // Added entries go last, so every entry above keeps its row.
    SEPARATOR(46),
    KEY("Save GIF Animation (1 pixel per dot) '.'", 122, '.'),
};

void keyboardHandler(Lumagrid& app, unsigned char key) {
    for (const KeyBinding& binding : KEYS) {
        if (binding.key == key) {
            binding.run(app);
            return;
        }
    }
}

void specialKeyHandler(Lumagrid& app, int key) {
    for (const SpecialBinding& binding : SPECIAL_KEYS) {
        if (binding.key == key) {
            binding.run(app);
            return;
        }
    }
}

void mapWindowToDot(Lumagrid& app, int x, int y) {
    const Settings& s = app.settings;
    const EditorState& e = app.editor;
    // 64-bit product: a large display and a far-off pointer must not overflow.
    app.editor.cursorx = clampInt(int(int64_t(s.xres) * x / e.windowwidth), 0, s.xres - 1);
    app.editor.cursory = clampInt(int(int64_t(s.yres) * y / e.windowheight), 0, s.yres - 1);
}

void mouseHandler(Lumagrid& app, int button, int state, int x, int y) {
    mapWindowToDot(app, x, y);
    if (state != MOUSE_DOWN) {
        releaseButton(app.editor, button);
        return;
    }
    pressButton(app.editor, button);
    if (button == MOUSE_LEFT_BUTTON) strokeDot(app.store, app.editor, app.editor.drawcolor);
}

void motionHandler(Lumagrid& app, int x, int y) {
    mapWindowToDot(app, x, y);
    strokeDot(app.store, app.editor, app.editor.drawcolor);
}

void passiveMotionHandler(Lumagrid& app, int x, int y) { mapWindowToDot(app, x, y); }

void reshapeHandler(Lumagrid& app, int& width, int& height) {
    if (width < 2) width = 2;
    if (height < 2) height = 2;
    app.editor.windowwidth = width;
    app.editor.windowheight = height;
}

void menuHandler(Lumagrid& app, int id) {
    for (const MenuEntry& entry : MENU_ENTRIES) {
        if (entry.id != id) continue;
        if (entry.action == MenuAction::Key) keyboardHandler(app, static_cast<unsigned char>(entry.code));
        else if (entry.action == MenuAction::Special) specialKeyHandler(app, entry.code);
        return;
    }
}

}  // namespace lg
