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

// A frame around dots left..right, top..bottom, in the projection's units (y up): one
// unit outside the dots on the left and bottom, on their edge on the right and top.
void frame(int32_t yres, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    glBegin(GL_LINE_LOOP);
    glVertex2i(4 * left - 1, 4 * (yres - bottom) - 5);
    glVertex2i(4 * left - 1, 4 * (yres - top));
    glVertex2i(4 * right + 4, 4 * (yres - top));
    glVertex2i(4 * right + 4, 4 * (yres - bottom) - 5);
    glEnd();
}

}  // namespace

void drawPreview(const TexelImage& image, const EditorState& e, DotRect outlined, int t, bool upload) {
    const int32_t xres = image.xres;
    const int32_t yres = image.yres;

    glBindTexture(GL_TEXTURE_2D, previewTexture);
    const GLint filter = (e.windowwidth == 4 * xres + 1 && e.windowheight == 4 * yres + 1) ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    if (upload) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4 * xres, 4 * yres, GL_BGRA, GL_UNSIGNED_BYTE, image.texels);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 4.0 * xres - 1, 0, 4.0 * yres - 1);

    const double s = double(xres) / double(texturexres);
    const double tt = double(yres) / double(textureyres);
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
    const float g = cursorGrey(t);
    glColor4f(g, g, g, 1);
    if (outlined.width > 0) {
        frame(yres, outlined.x, outlined.y, outlined.x + outlined.width - 1, outlined.y + outlined.height - 1);
    }
    frame(yres, e.cursorx, e.cursory, e.cursorx, e.cursory);
    glEnable(GL_TEXTURE_2D);
}

}  // namespace lg
