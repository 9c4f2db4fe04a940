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

void drawPreview(const TexelImage& image, const EditorState& e, int t) {
    const int32_t xres = image.xres;
    const int32_t yres = image.yres;

    glBindTexture(GL_TEXTURE_2D, previewTexture);
    const GLint filter = (e.windowwidth == 4 * xres + 1 && e.windowheight == 4 * yres + 1) ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4 * xres, 4 * yres, GL_BGRA, GL_UNSIGNED_BYTE, image.texels);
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
    const int cx = e.cursorx;
    const int cy = yres - e.cursory;
    glBegin(GL_LINE_LOOP);
    glVertex2i(4 * cx - 1, 4 * cy - 5);
    glVertex2i(4 * cx - 1, 4 * cy);
    glVertex2i(4 * cx + 4, 4 * cy);
    glVertex2i(4 * cx + 4, 4 * cy - 5);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

}  // namespace lg
