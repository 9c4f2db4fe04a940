#include "editor/preview_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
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

void drawWorkBar(const TexelImage& image, const WorkProgress& work, int t) {
    const double w = 4.0 * image.xres, h = 4.0 * image.yres;
    const double left = w * 0.1, right = w * 0.9;
    const double half = std::max(2.0, h * 0.06);
    const double bottom = h / 2 - half, top = h / 2 + half;
    double from = left, to = left + (right - left) * workShare(work);
    if (work.count <= 0 || (work.estimated && work.done > work.count)) {
        const double sweep = std::fabs(double(t % 2000) / 1000.0 - 1.0);  // 0 .. 1 .. 0 in 2 s
        from = left + (right - left) * 0.8 * sweep;
        to = from + (right - left) * 0.2;
    }
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.1f, 0.1f, 0.1f, 1);
    glRectd(left - 2, bottom - 2, right + 2, top + 2);
    glColor4f(0.35f, 0.75f, 1, 1);
    glRectd(from, bottom, to, top);
    glEnable(GL_TEXTURE_2D);
}

}  // namespace lg
