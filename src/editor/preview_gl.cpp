#include "editor/preview_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>

#include "display/title.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_CLAMP
#define GL_CLAMP 0x2900
#endif

namespace lg {

namespace {
GLuint previewTexture = 0;
int32_t texturexres = 1;  // the texture's sides in dots, powers of two
int32_t textureyres = 1;
}  // namespace

bool createPreviewTexture(int32_t xres, int32_t yres) {
    texturexres = texturePowerOfTwo(xres);
    textureyres = texturePowerOfTwo(yres);
    const int32_t w = 4 * texturexres;
    const int32_t h = 4 * textureyres;
    // The region beyond the used texels is never written again; zero keeps linear
    // filtering at the edges from picking up garbage.
    void* scratch = std::calloc(size_t(w) * size_t(h), 4);
    if (!scratch) return false;
    glEnable(GL_TEXTURE_2D);
    glGenTextures(1, &previewTexture);
    glBindTexture(GL_TEXTURE_2D, previewTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, scratch);
    std::free(scratch);
    return true;
}

namespace {

// A frame's corners in the projection's units (y up): one unit outside the dots on the left
// and bottom, on their edge on the right and top.
struct Frame {
    int32_t left, bottom, right, top;
};
Frame frameAround(int32_t yres, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return Frame{4 * x0 - 1, 4 * (yres - y1) - 5, 4 * x1 + 4, 4 * (yres - y0)};
}

void drawFrame(const Frame& f) {
    glBegin(GL_LINE_LOOP);
    glVertex2i(f.left, f.bottom);
    glVertex2i(f.left, f.top);
    glVertex2i(f.right, f.top);
    glVertex2i(f.right, f.bottom);
    glEnd();
}

// What the last pass drew besides the pulse. While it stays, a pass redraws only the
// frames' surroundings; the rest of the back buffer already holds it, once enough full
// passes have gone into every buffer the window may swap between.
struct Shown {
    int32_t width = -1, height = -1;
    int32_t cursorx = -1, cursory = -1;
    DotRect outlined;
    bool operator==(const Shown&) const = default;
};
Shown lastShown;
int fullPasses = 0;
constexpr int FULL_PASSES = 4;

}  // namespace

void drawPreview(const TexelImage& image, const EditorState& e, DotRect outlined, int t, bool upload) {
    const int32_t xres = image.xres;
    const int32_t yres = image.yres;

    glBindTexture(GL_TEXTURE_2D, previewTexture);
    const GLint filter = (e.windowwidth == 4 * xres + 1 && e.windowheight == 4 * yres + 1) ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    if (upload) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4 * xres, 4 * yres, GL_BGRA, GL_UNSIGNED_BYTE, image.texels);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 4.0 * xres - 1, 0, 4.0 * yres - 1);

    const Shown shown{e.windowwidth, e.windowheight, e.cursorx, e.cursory, outlined};
    if (upload || !(shown == lastShown)) fullPasses = FULL_PASSES;
    lastShown = shown;

    const Frame cursor = frameAround(yres, e.cursorx, e.cursory, e.cursorx, e.cursory);
    const bool outline = outlined.width > 0;
    const Frame selection = outline ? frameAround(yres, outlined.x, outlined.y, outlined.x + outlined.width - 1,
                                                  outlined.y + outlined.height - 1)
                                    : Frame{};
    const float g = cursorGrey(t);
    const double s = double(xres) / double(texturexres);
    const double tt = double(yres) / double(textureyres);
    auto draw = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2d(0, 0);
        glVertex2d(1, 4.0 * yres - 1);
        glTexCoord2d(s, 0);
        glVertex2d(4.0 * xres - 1, 4.0 * yres - 1);
        glTexCoord2d(s, tt);
        glVertex2d(4.0 * xres - 1, 1);
        glTexCoord2d(0, tt);
        glVertex2d(1, 1);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        glColor4f(g, g, g, 1);
        if (outline) drawFrame(selection);
        drawFrame(cursor);
        glEnable(GL_TEXTURE_2D);
    };
    if (fullPasses > 0) {
        fullPasses -= 1;
        draw();
        return;
    }

    // Only the pulse changed: redraw around each side of the frames, in window pixels with a
    // margin for the line's width and rounding.
    const double sx = double(e.windowwidth) / (4.0 * xres - 1);
    const double sy = double(e.windowheight) / (4.0 * yres - 1);
    glEnable(GL_SCISSOR_TEST);
    auto around = [&](int32_t left, int32_t bottom, int32_t right, int32_t top) {
        const GLint x0 = GLint(left * sx) - 3, y0 = GLint(bottom * sy) - 3;
        const GLint x1 = GLint(right * sx) + 4, y1 = GLint(top * sy) + 4;
        glScissor(x0, y0, x1 - x0, y1 - y0);
        draw();
    };
    around(cursor.left, cursor.bottom, cursor.right, cursor.top);
    if (outline) {
        around(selection.left, selection.bottom, selection.left, selection.top);
        around(selection.right, selection.bottom, selection.right, selection.top);
        around(selection.left, selection.bottom, selection.right, selection.bottom);
        around(selection.left, selection.top, selection.right, selection.top);
    }
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace lg
