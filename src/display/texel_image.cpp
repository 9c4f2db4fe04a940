#include "display/texel_image.h"

#include <cstdlib>
#include <cstring>

namespace lg {

bool createTexelImage(TexelImage& image, int32_t xres, int32_t yres) {
    image = TexelImage{};
    image.xres = xres;
    image.yres = yres;
    image.texels = static_cast<uint32_t*>(std::calloc(size_t(xres) * size_t(yres) * 16, sizeof(uint32_t)));
    image.blocks = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * 16 * 258));
    if (!image.texels || !image.blocks) {
        releaseTexelImage(image);
        return false;
    }
    return true;
}

void releaseTexelImage(TexelImage& image) {
    std::free(image.texels);
    std::free(image.blocks);
    image = TexelImage{};
}

// Entries derived channel by channel on the packed word; the top byte of every scheme
// colour is 0, so no channel borrows from its neighbour.
void dotPattern(uint32_t f, int32_t scheme, uint32_t b[16]) {
    const uint32_t h = (f >> 1) & 0x7F7F7F7Fu;
    const uint32_t q = (f >> 2) & 0x3F3F3F3Fu;
    const uint32_t t = ((f & 0xFCFCFCFCu) * 3) >> 2;
    const uint32_t e = ((f & 0xF8F8F8F8u) * 3) >> 3;
    switch (scheme) {
        case 0: {
            const uint32_t p[16] = {q, h, q, 0, h, f, h, 0, q, h, q, 0, 0, 0, 0, 0};
            std::memcpy(b, p, sizeof p);
            break;
        }
        case 1: {
            const uint32_t p[16] = {e, t, e, 0, t, f, t, 0, e, t, e, 0, 0, 0, 0, 0};
            std::memcpy(b, p, sizeof p);
            break;
        }
        case 2: {
            const uint32_t p[16] = {q, h, h, q, h, f, f, h, h, f, f, h, q, h, h, q};
            std::memcpy(b, p, sizeof p);
            break;
        }
        default:
            for (int i = 0; i < 16; ++i) b[i] = f;
            break;
    }
}

void buildTexelImage(TexelImage& image, const Palette& palette, const EditorState& editor, const uint8_t* dots) {
    const int32_t xres = image.xres;
    const int32_t yres = image.yres;
    const uint32_t n = palette.numcolors;
    const uint32_t* scheme = palette.schemes[editor.colorscheme & 3];

    // One block per index, rebuilt only when a scheme changes. Indices at or above
    // numcolors (never on a valid page) show as the brightest colour. Blocks 256 and 257
    // are the stencil checker.
    uint32_t* blocks = image.blocks;
    const int32_t key = editor.drawingscheme * 4 + (editor.colorscheme & 3);
    if (image.blockskey != key) {
        for (uint32_t i = 0; i < n; ++i) dotPattern(scheme[i], editor.drawingscheme, blocks + 16 * i);
        for (uint32_t i = n; i < 256; ++i) std::memcpy(blocks + 16 * i, blocks + 16 * (n - 1), 64);
        for (int k = 0; k < 16; ++k) {
            blocks[256 * 16 + k] = CHECKER_FIRST;
            blocks[257 * 16 + k] = CHECKER_SECOND;
        }
        image.blockskey = key;
    }
    const bool stencil = editor.stencilmode;
    const uint32_t stencilcolor = palette.stencilcolor;

    const size_t stride = size_t(xres) * 4;
    uint32_t* row = image.texels;
    for (int32_t y = 0; y < yres; ++y, row += 4 * stride) {
        const uint8_t* line = dots + size_t(y) * size_t(xres);
        for (int32_t x = 0; x < xres; ++x) {
            const uint32_t i = line[x];
            const uint32_t* b = (stencil && i == stencilcolor) ? blocks + 16 * (256 + ((x ^ y) & 1))
                                                               : blocks + 16 * i;
            uint32_t* t = row + 4 * size_t(x);
            std::memcpy(t, b, 16);
            std::memcpy(t + stride, b + 4, 16);
            std::memcpy(t + 2 * stride, b + 8, 16);
            std::memcpy(t + 3 * stride, b + 12, 16);
        }
    }
}

}  // namespace lg
