/*
 * Maps keys, special keys, mouse, window and menu events onto editor commands. Two tables bind
 * codes to commands, and each entry says whether the floating selection is put down before its
 * command runs. dispatch runs the first entry whose code matches. A menu choice goes through the
 * same key handlers, so it behaves exactly as its key does. While app.work.running is set, the
 * key, special-key, motion and menu handlers do nothing but Esc, and a mouse release only ends the
 * stroke or drag, so the pages a load or save will replace stay unchanged.
 */
#include "commands/key_map.h"

#include "commands/export.h"
#include "commands/import.h"
#include "commands/live_output.h"
#include "commands/recovery.h"
#include "commands/text.h"
#include "display/preview.h"
#include "pages/page_store.h"
#include "pages/selection.h"
#include "pages/shapes.h"
#include "pages/tools.h"
#include "pages/undo.h"

namespace lg {
namespace {

using Command = void (*)(Lumagrid&);

// Colour keys and pen keys name indices up to 15; an index the display does not have
// is ignored rather than allowed onto a page.
void selectIfValid(Lumagrid& app, int32_t index) {
    // The unsigned cast turns a negative index into a huge one, which fails the test too. With
    // numcolors 4, '5' (index 4) is ignored.
    if (uint32_t(index) < app.settings.numcolors) selectColor(app.editor, index);
}

// Where Shift and a click with the pen start their line.
void penPainted(Lumagrid& app) {
    // This records the last dot the pen painted. pressLeft draws its Shift line from this dot.
    app.drawing.penpainted = true;
    app.drawing.lastpenx = app.editor.cursorx;
    app.drawing.lastpeny = app.editor.cursory;
}

void paintIfValid(Lumagrid& app, int32_t index) {
    if (uint32_t(index) >= app.settings.numcolors) return;
    paintDot(app.store, app.editor, index);
    penPainted(app);
}

// Example: a 512x128 window asks for 1024x256 when zooming in and 256x64 when zooming out.
// reshapeHandler keeps each side at 2 or more.
void zoom(Lumagrid& app, bool in) {
    int w = 0, h = 0;
    app.window.getSize(app.window.user, &w, &h);
    if (in) app.window.requestSize(app.window.user, 2 * w, 2 * h);
    else app.window.requestSize(app.window.user, w / 2, h / 2);
}

void quit(Lumagrid& app) {
    // Recovery is ended before the window is asked to quit.
    endRecovery(app);
    app.window.quit(app.window.user, 0);
}

int32_t transparent(const Lumagrid& app) { return transparentIndex(app.editor, app.palette.stencilcolor); }

void putDownFloating(Lumagrid& app) { commitFloating(app.drawing, app.store, transparent(app)); }

// Esc's one place: whatever it ends first. Long work under way (a load or save) comes first.
void escape(Lumagrid& app) {
    // Esc ends the first thing it finds: running work, a shape drag, then a floating selection or
    // marked area. With none of them, it quits the program.
    if (app.work.running) {
        app.work.cancel = true;
        return;
    }
    DrawingState& d = app.drawing;
    if (d.drag.active) {
        // dragcancelled keeps motionHandler from painting with the pen until the button goes up,
        // or is pressed again.
        d.drag.active = false;
        d.dragcancelled = true;
        return;
    }
    // A selection with width above zero counts as marked, and both it and the floating selection
    // are dropped together.
    if (d.floating.active || d.selection.width > 0) {
        dropFloating(d);
        d.selection = DotRect{};
        return;
    }
    quit(app);
}

void chooseTool(Lumagrid& app, Tool tool) { app.drawing.tool = tool; }

// H and V: the floating selection, else the marked dots, else the page.
void flip(Lumagrid& app, bool leftright) {
    if (app.drawing.floating.active) flipFloating(app.drawing.floating, leftright);
    else flipArea(app.drawing, app.store, leftright);
}

void cut(Lumagrid& app) {
    // The marked dots are cleared only when the copy succeeded, so a failed copy loses nothing.
    if (copySelection(app.drawing, app.store)) clearSelection(app.drawing, app.store);
}

// The arrow keys carry a floating selection; otherwise they move the cursor.
void arrow(Lumagrid& app, CursorStep step, int32_t dx, int32_t dy) {
    FloatingSelection& f = app.drawing.floating;
    if (f.active) {
        moveFloating(app.drawing, app.store, f.x + dx, f.y + dy);
        return;
    }
    stepCursor(app.store, app.editor, step);
    // With drawlock on, the new cursor position becomes the start of the next Shift-click pen
    // line.
    if (app.editor.drawlock) penPainted(app);
}

// The colour of the dot under the cursor as the preview shows it: the floating selection's
// where it covers the page.
void pickColor(Lumagrid& app) {
    const EditorState& e = app.editor;
    const FloatingSelection& f = app.drawing.floating;
    int32_t index = cursorDot(app.store, e);
    // The floating selection counts only on its own page and inside its rectangle. Example: a
    // sprite at (10,4) with width 8 and the cursor at (12,5) gives at = 1*8+2 = 10. A dot that is
    // not opaque, or is transparent, shows the page's colour.
    if (f.active && f.page == app.store.currentpage && rectContains(floatingRect(f), e.cursorx, e.cursory)) {
        const size_t at = size_t(e.cursory - f.y) * size_t(f.sprite.width) + size_t(e.cursorx - f.x);
        if (f.sprite.opaque[at] && int32_t(f.sprite.dots[at]) != transparent(app)) index = f.sprite.dots[at];
    }
    selectColor(app.editor, index);
}

// Whether a command acts on the floating selection or only on the view, and so leaves it
// floating; every other command puts it down first.
enum class Floating : uint8_t { PutDown, Keep };
constexpr Floating PUT = Floating::PutDown;
constexpr Floating KEEP = Floating::Keep;

// Binds one key code to a command and to what happens to a floating selection before it runs.
struct KeyBinding {
    unsigned char key;
    Command run;
    Floating floating;
};

// The first entry with a matching key wins. KEEP entries act on the floating selection or only
// change the view and modes. PUT entries put it down, so they see its dots on the page.
constexpr KeyBinding KEYS[] = {
    {KEY_ESC, escape, KEEP},
    {'+', [](Lumagrid& a) { zoom(a, true); }, KEEP},
    {'-', [](Lumagrid& a) { zoom(a, false); }, KEEP},
    {'x', [](Lumagrid& a) { a.editor.stencilmode = !a.editor.stencilmode; }, KEEP},
    {'v', [](Lumagrid& a) { a.editor.drawingscheme = (a.editor.drawingscheme + 1) % 4; }, KEEP},
    {'n', [](Lumagrid& a) { a.editor.colorscheme = (a.editor.colorscheme + 1) % 4; }, KEEP},
    {'c', [](Lumagrid& a) { clearPage(a.store, a.editor); }, PUT},
    {'s', [](Lumagrid& a) { exportActiveRange(a, ExportKind::PgmPreview); }, PUT},
    {'d', [](Lumagrid& a) { exportActiveRange(a, ExportKind::PgmLinear); }, PUT},
    {'a', [](Lumagrid& a) { exportActiveRange(a, ExportKind::TxtPicture); }, PUT},
    {'b', [](Lumagrid& a) { exportActiveRange(a, ExportKind::FontPerPage); }, PUT},
    {',', [](Lumagrid& a) { exportActiveRange(a, ExportKind::FontAllPages); }, PUT},
    {'.', [](Lumagrid& a) { exportActiveRange(a, ExportKind::GifAnimation); }, PUT},
    {'h', [](Lumagrid& a) { importTxtPicture(a); }, PUT},
    {'l', [](Lumagrid& a) { importPicture(a, DitherMode::Stucki); }, PUT},
    {'k', [](Lumagrid& a) { importPicture(a, DitherMode::Ordered); }, PUT},
    {'j', [](Lumagrid& a) { importPicture(a, DitherMode::None); }, PUT},
    {'m', [](Lumagrid& a) { a.editor.playback = !a.editor.playback; }, PUT},
    {'o', [](Lumagrid& a) { importAnimation(a, DitherMode::Stucki); }, PUT},
    {'i', [](Lumagrid& a) { importAnimation(a, DitherMode::Ordered); }, PUT},
    {'u', [](Lumagrid& a) { importAnimation(a, DitherMode::None); }, PUT},
    {'f', [](Lumagrid& a) { floodFill(a.store, a.editor); }, PUT},
    {'p', [](Lumagrid& a) { copyPreviousPage(a.store); }, PUT},
    {'t', [](Lumagrid& a) { deletePage(a.store); }, PUT},
    {'g', [](Lumagrid& a) { insertPage(a.store); }, PUT},
    {'q', [](Lumagrid& a) { paintIfValid(a, 0); }, PUT},
    {'w', [](Lumagrid& a) { paintIfValid(a, 1); }, PUT},
    {'e', [](Lumagrid& a) { paintIfValid(a, 2); }, PUT},
    {'r', [](Lumagrid& a) { paintIfValid(a, 3); }, PUT},
    {'1', [](Lumagrid& a) { selectIfValid(a, 0); }, KEEP},
    {'2', [](Lumagrid& a) { selectIfValid(a, 1); }, KEEP},
    {'3', [](Lumagrid& a) { selectIfValid(a, 2); }, KEEP},
    {'4', [](Lumagrid& a) { selectIfValid(a, 3); }, KEEP},
    {'5', [](Lumagrid& a) { selectIfValid(a, 4); }, KEEP},
    {'6', [](Lumagrid& a) { selectIfValid(a, 5); }, KEEP},
    {'7', [](Lumagrid& a) { selectIfValid(a, 6); }, KEEP},
    {'8', [](Lumagrid& a) { selectIfValid(a, 7); }, KEEP},
    {'9', [](Lumagrid& a) { selectIfValid(a, 8); }, KEEP},
    {'0', [](Lumagrid& a) { selectIfValid(a, 9); }, KEEP},
    {' ', [](Lumagrid& a) { a.editor.drawlock = !a.editor.drawlock; }, KEEP},
    {'z', [](Lumagrid& a) { undo(a.store); }, PUT},
    {'y', [](Lumagrid& a) { redo(a.store); }, PUT},
    {'P', [](Lumagrid& a) { chooseTool(a, Tool::Pen); }, PUT},
    {'L', [](Lumagrid& a) { chooseTool(a, Tool::Line); }, PUT},
    {'R', [](Lumagrid& a) { chooseTool(a, Tool::Rectangle); }, PUT},
    {'B', [](Lumagrid& a) { chooseTool(a, Tool::Box); }, PUT},
    {'E', [](Lumagrid& a) { chooseTool(a, Tool::Ellipse); }, PUT},
    {'D', [](Lumagrid& a) { chooseTool(a, Tool::Disc); }, PUT},
    {'S', [](Lumagrid& a) { chooseTool(a, Tool::Select); }, PUT},
    {KEY_CTRL_A, [](Lumagrid& a) { a.drawing.selection = DotRect{0, 0, a.store.xres, a.store.yres}; }, PUT},
    {KEY_CTRL_C, [](Lumagrid& a) { copySelection(a.drawing, a.store); }, KEEP},
    {KEY_CTRL_X, cut, KEEP},
    {KEY_CTRL_V, [](Lumagrid& a) { pasteClipboard(a.drawing, a.store); }, PUT},
    {KEY_DEL, [](Lumagrid& a) { clearSelection(a.drawing, a.store); }, KEEP},
    {KEY_ENTER, putDownFloating, KEEP},
    {'H', [](Lumagrid& a) { flip(a, true); }, KEEP},
    {'V', [](Lumagrid& a) { flip(a, false); }, KEEP},
    {'A', [](Lumagrid& a) { pasteIntoActiveRange(a.drawing, a.store, transparent(a)); }, KEEP},
    {'O', [](Lumagrid& a) { a.drawing.onionskin = !a.drawing.onionskin; }, KEEP},
    {'U', [](Lumagrid& a) { undeletePage(a.store); }, PUT},
    {'T', typeText, PUT},
};

// Uses an int key, because special codes do not fit an unsigned char.
struct SpecialBinding {
    int key;
    Command run;
    Floating floating;
};

// F1 to F6 select colours 10 to 15. PAGE UP goes forward a page and PAGE DOWN goes back. The Shift
// keys only set the flag that specialUpHandler clears.
constexpr SpecialBinding SPECIAL_KEYS[] = {
    {KEY_F1, [](Lumagrid& a) { selectIfValid(a, 10); }, KEEP},
    {KEY_F2, [](Lumagrid& a) { selectIfValid(a, 11); }, KEEP},
    {KEY_F3, [](Lumagrid& a) { selectIfValid(a, 12); }, KEEP},
    {KEY_F4, [](Lumagrid& a) { selectIfValid(a, 13); }, KEEP},
    {KEY_F5, [](Lumagrid& a) { selectIfValid(a, 14); }, KEEP},
    {KEY_F6, [](Lumagrid& a) { selectIfValid(a, 15); }, KEEP},
    {KEY_F7, toggleLiveOutput, KEEP},
    {KEY_LEFT, [](Lumagrid& a) { arrow(a, CursorStep::Left, -1, 0); }, KEEP},
    {KEY_UP, [](Lumagrid& a) { arrow(a, CursorStep::Up, 0, -1); }, KEEP},
    {KEY_RIGHT, [](Lumagrid& a) { arrow(a, CursorStep::Right, 1, 0); }, KEEP},
    {KEY_DOWN, [](Lumagrid& a) { arrow(a, CursorStep::Down, 0, 1); }, KEEP},
    {KEY_PAGE_UP, [](Lumagrid& a) { advancePage(a.store); }, PUT},
    {KEY_PAGE_DOWN, [](Lumagrid& a) { previousPage(a.store); }, PUT},
    {KEY_HOME, [](Lumagrid& a) { setFirstActive(a.store); }, KEEP},
    {KEY_END, [](Lumagrid& a) { setLastActive(a.store); }, KEEP},
    {KEY_DELETE, [](Lumagrid& a) { clearSelection(a.drawing, a.store); }, KEEP},
    {KEY_SHIFT_L, [](Lumagrid& a) { a.drawing.shift = true; }, KEEP},
    {KEY_SHIFT_R, [](Lumagrid& a) { a.drawing.shift = true; }, KEEP},
};

// Searches the table in order. A PUT entry puts the floating selection down just before its
// command runs, and a code with no entry does nothing.
template <typename Binding, typename Code>
void dispatch(Lumagrid& app, const Binding& bindings, Code code) {
    for (const auto& binding : bindings) {
        if (binding.key != code) continue;
        if (binding.floating == Floating::PutDown) putDownFloating(app);
        binding.run(app);
        return;
    }
}

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A separator's action is None, so menuHandler finds it and runs nothing.
constexpr MenuEntry SEPARATOR(int id) { return {"--------", id, MenuAction::None, 0}; }
constexpr MenuEntry KEY(const char* label, int id, int key) { return {label, id, MenuAction::Key, key}; }
constexpr MenuEntry SPECIAL(const char* label, int id, int key) { return {label, id, MenuAction::Special, key}; }

}  // namespace


// menuHandler finds an entry by its id, not by its position. Each Key or Special entry runs
// exactly what its key does.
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
    SEPARATOR(47),
    KEY("Pen Tool 'P'", 123, 'P'),
    KEY("Line Tool 'L'", 124, 'L'),
    KEY("Rectangle Tool 'R'", 125, 'R'),
    KEY("Box Tool (filled) 'B'", 126, 'B'),
    KEY("Ellipse Tool 'E'", 127, 'E'),
    KEY("Disc Tool (filled) 'D'", 128, 'D'),
    KEY("Select Tool 'S'", 129, 'S'),
    SEPARATOR(48),
    KEY("Copy 'Ctrl+C'", 130, KEY_CTRL_C),
    KEY("Cut 'Ctrl+X'", 131, KEY_CTRL_X),
    KEY("Paste 'Ctrl+V'", 132, KEY_CTRL_V),
    KEY("Flip Left-Right 'H'", 133, 'H'),
    KEY("Flip Top-Bottom 'V'", 134, 'V'),
    KEY("Paste into Active Pages 'A'", 135, 'A'),
    SEPARATOR(49),
    KEY("Onion Skin 'O'", 136, 'O'),
    KEY("Undelete Page 'U'", 137, 'U'),
    SEPARATOR(50),
    KEY("Text 'T'", 139, 'T'),
    SEPARATOR(51),
    SPECIAL("Live Output On/Off 'F7'", 138, KEY_F7),
};

void keyboardHandler(Lumagrid& app, unsigned char key) {
    // While a load or save runs (its command is still under way), only Esc does something (it
    // stops the work): nothing may change the pages the work is to replace.
    if (app.work.running && key != KEY_ESC) return;
    dispatch(app, KEYS, key);
}

void specialKeyHandler(Lumagrid& app, int key) {
    // Every special key is ignored while work runs. Esc is in KEYS, so it still reaches
    // keyboardHandler.
    if (app.work.running) return;
    dispatch(app, SPECIAL_KEYS, key);
}

void specialUpHandler(Lumagrid& app, int key) {
    // Releasing either Shift key clears the flag that its key-down entry set.
    if (key == KEY_SHIFT_L || key == KEY_SHIFT_R) app.drawing.shift = false;
}

void mapWindowToDot(Lumagrid& app, int x, int y) {
    // Example: xres 128 and windowwidth 512 put x=300 on dot 128*300/512 = 75. A pointer left of
    // the window gives a negative value, which clamps to 0, and one past the right edge clamps to
    // 127.
    const Settings& s = app.settings;
    const EditorState& e = app.editor;
    // 64-bit product: a large display and a far-off pointer must not overflow.
    app.editor.cursorx = clampInt(int(int64_t(s.xres) * x / e.windowwidth), 0, s.xres - 1);
    app.editor.cursory = clampInt(int(int64_t(s.yres) * y / e.windowheight), 0, s.yres - 1);
}

namespace {

void pressLeft(Lumagrid& app) {
    DrawingState& d = app.drawing;
    EditorState& e = app.editor;
    FloatingSelection& f = d.floating;
    // A new press ends any Esc-cancelled drag, so motion after it paints again.
    d.dragcancelled = false;
    // Grabbing the floating selection stores the cursor's offset inside it. Moving then keeps the
    // grabbed dot under the cursor.
    if (f.active && f.page == app.store.currentpage && rectContains(floatingRect(f), e.cursorx, e.cursory)) {
        f.moving = true;
        f.grabx = e.cursorx - f.x;
        f.graby = e.cursory - f.y;
        return;
    }
    // Any other press puts the floating selection down before the tool acts.
    putDownFloating(app);
    if (d.tool == Tool::Pen) {
        // With Shift held and an earlier pen dot, the pen draws a line from that dot to the cursor
        // instead of one dot.
        if (d.shift && d.penpainted) strokeLine(app.store, e, d.lastpenx, d.lastpeny, e.drawcolor);
        else strokeDot(app.store, e, e.drawcolor);
        penPainted(app);
        return;
    }
    // The Select tool clears the old selection when its drag starts. The drag's other end follows
    // the cursor until release.
    if (d.tool == Tool::Select) d.selection = DotRect{};
    d.drag = ToolDrag{true, d.tool, e.cursorx, e.cursory};
}

void releaseLeft(Lumagrid& app) {
    DrawingState& d = app.drawing;
    // A release always ends a floating move and any cancelled drag, whether or not a drag was
    // active.
    d.floating.moving = false;
    d.dragcancelled = false;
    if (!d.drag.active) return;
    // The drag's ends are taken while it is still active. Only then is it ended and its shape
    // drawn.
    const ShapeEnds ends = dragEnds(d, app.editor);
    d.drag.active = false;
    // Select turns the drag into a selection rectangle, and every other tool draws its shape in
    // the draw colour.
    if (d.drag.tool == Tool::Select) d.selection = rectBetween(ends.x0, ends.y0, ends.x1, ends.y1);
    else drawShape(app.store, d.drag.tool, ends, uint8_t(app.editor.drawcolor));
}

}  // namespace

void mouseHandler(Lumagrid& app, int button, int state, int x, int y, int modifiers) {
    if (app.work.running) {
        // A button let go while a load or save runs still ends its stroke or drag, drawing
        // nothing (the pages belong to the work), so the next press starts afresh.
        if (state != MOUSE_DOWN) {
            releaseButton(app.editor, button);
            // Both the drag and the floating move end without drawing.
            if (button == MOUSE_LEFT_BUTTON) app.drawing.drag.active = app.drawing.floating.moving = false;
        }
        return;
    }
    mapWindowToDot(app, x, y);
    if (state != MOUSE_DOWN) {
        releaseButton(app.editor, button);
        if (button == MOUSE_LEFT_BUTTON) releaseLeft(app);
        return;
    }
    // The toolkit also calls Caps Lock Shift; a Shift key seen going down (and not up) is
    // needed as well.
    app.drawing.shift = app.drawing.shift && (modifiers & MOD_SHIFT) != 0;
    pressButton(app.editor, button);
    // Left presses go to the tool or the floating selection, and middle presses pick the colour
    // under the cursor.
    if (button == MOUSE_LEFT_BUTTON) pressLeft(app);
    else if (button == MOUSE_MIDDLE_BUTTON) pickColor(app);
}

void motionHandler(Lumagrid& app, int x, int y) {
    if (app.work.running) return;
    mapWindowToDot(app, x, y);
    DrawingState& d = app.drawing;
    EditorState& e = app.editor;
    FloatingSelection& f = d.floating;
    // The new origin is the cursor minus the grab offset. Example: a grab at (2,1) with the cursor
    // at (20,10) puts the selection at (18,9).
    if (f.moving) {
        moveFloating(d, app.store, e.cursorx - f.grabx, e.cursory - f.graby);
        return;
    }
    if (d.drag.active || d.dragcancelled) return;  // the drag's other end is the cursor
    // The colour is picked only while the middle button alone is held.
    if (e.strokebuttons == 1u << MOUSE_MIDDLE_BUTTON) {
        pickColor(app);
        return;
    }
    // The pen paints the dot under the cursor on every motion, and other tools wait for the
    // release.
    if (d.tool != Tool::Pen) return;
    strokeDot(app.store, e, e.drawcolor);
    penPainted(app);
}

// Motion with no button held only moves the cursor and changes no page.
void passiveMotionHandler(Lumagrid& app, int x, int y) { mapWindowToDot(app, x, y); }

void reshapeHandler(Lumagrid& app, int& width, int& height) {
    // The limit keeps windowwidth and windowheight, the divisors in mapWindowToDot, at least 2.
    // The caller sees the limited size through the references.
    if (width < 2) width = 2;
    if (height < 2) height = 2;
    app.editor.windowwidth = width;
    app.editor.windowheight = height;
}

// Separators match their id but run nothing. Because key entries go through keyboardHandler, the
// guard for running work holds for menu choices too.
void menuHandler(Lumagrid& app, int id) {
    for (const MenuEntry& entry : MENU_ENTRIES) {
        if (entry.id != id) continue;
        if (entry.action == MenuAction::Key) keyboardHandler(app, static_cast<unsigned char>(entry.code));
        else if (entry.action == MenuAction::Special) specialKeyHandler(app, entry.code);
        return;
    }
}

}  // namespace lg
