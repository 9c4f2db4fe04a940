/*
 * Turns a page of colour indices into a texel image in which each dot becomes a 4x4 block of
 * 32-bit texels. createTexelImage must run first, since buildTexelImage writes into its buffers,
 * and releaseTexelImage frees them. Each dot's block is picked from a table of prebuilt blocks and
 * copied in. The table holds one block per index, two stencil checkers, and faint ghost versions
 * of each index for the pages before and after. It is rebuilt only when the pair of drawing scheme
 * and colour scheme differs from the one it was last built for.
 */
#include "display/texel_image.h"

#include <cstdlib>
#include <cstring>

#include "core/palette.h"

namespace lg {
namespace {

// The block table: one 4x4 block per colour index, the two stencil checkers, then the
// ghosts of each index for the page before and the page after.
constexpr size_t CHECKER_BLOCK = 256;
// The two checker blocks sit at 256 and 257, so the ghost blocks for the page before start right
// after them.
constexpr size_t BEFORE_BLOCK = 258;
constexpr size_t AFTER_BLOCK = BEFORE_BLOCK + 256;
constexpr size_t BLOCK_COUNT = AFTER_BLOCK + 256;

}  // namespace

// The image is reset before anything is allocated, so a failure part way through frees only what
// was obtained and leaves every pointer null.
bool createTexelImage(TexelImage& image, int32_t xres, int32_t yres) {
    image = TexelImage{};
    image.xres = xres;
    image.yres = yres;
    // Each dot takes 16 texels, four texel rows of four.
    image.texels = static_cast<uint32_t*>(std::calloc(size_t(xres) * size_t(yres) * 16, sizeof(uint32_t)));
    image.shown = static_cast<uint8_t*>(std::calloc(size_t(xres) * size_t(yres), 1));
    image.blocks = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * 16 * BLOCK_COUNT));
    if (!image.texels || !image.blocks || !image.shown) {
        releaseTexelImage(image);
        return false;
    }
    return true;
}

void releaseTexelImage(TexelImage& image) {
    std::free(image.texels);
    std::free(image.blocks);
    std::free(image.shown);
    image = TexelImage{};
}

// Entries derived channel by channel on the packed word; the top byte of every scheme
// colour is 0, so no channel borrows from its neighbour.
void dotPattern(uint32_t f, int32_t scheme, uint32_t b[16]) {
    // Each channel scales separately. h is half and q a quarter, with masks that drop bits shifted
    // in from the neighbour. t is three quarters and e three eighths; the low bits are cleared
    // first so each product divides exactly. For a channel of 200, h=100, q=50, t=150 and e=75.
    const uint32_t h = (f >> 1) & 0x7F7F7F7Fu;
    const uint32_t q = (f >> 2) & 0x3F3F3F3Fu;
    const uint32_t t = ((f & 0xFCFCFCFCu) * 3) >> 2;
    const uint32_t e = ((f & 0xF8F8F8F8u) * 3) >> 3;
    // Schemes 0 and 1 draw a 3x3 dot that fades outward, leaving the right column and bottom row
    // dark. Scheme 2 fills the whole block with a bright 2x2 centre. Any other scheme fills the
    // block flat.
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

uint32_t ghostColor(int32_t colorscheme, bool before, uint32_t luminance) {
    constexpr uint32_t RED = 16, GREEN = 8, BLUE = 0;  // the channel's shift
    static constexpr uint32_t TINTS[4][2] = {{RED, BLUE}, {GREEN, BLUE}, {GREEN, BLUE}, {RED, GREEN}};
    // Faint but never black: the page before at 96..191, the page after at 48..95.
    const uint32_t level = before ? 96 + luminance * 3 / 8 : 48 + luminance * 3 / 16;
    // Only the colour scheme's low two bits choose the tint. For example, luminance 128 on the
    // page before gives 96 + 48 = 144, shifted into red under scheme 0.
    return level << TINTS[colorscheme & 3][before ? 0 : 1];
}

// Draws without ghosts.
void buildTexelImage(TexelImage& image, const Palette& palette, const EditorState& editor, const uint8_t* dots) {
    buildTexelImage(image, palette, editor, dots, nullptr, nullptr);
}

void buildTexelImage(TexelImage& image, const Palette& palette, const EditorState& editor, const uint8_t* dots,
                     const uint8_t* before, const uint8_t* after) {
    const int32_t xres = image.xres;
    const int32_t yres = image.yres;
    const uint32_t n = palette.numcolors;
    const int32_t colorscheme = editor.colorscheme & 3;
    const uint32_t* scheme = palette.schemes[colorscheme];
    image.keyvalid = false;  // whoever wants them kept says so afterwards

    // One block per index, rebuilt only when a scheme changes. Indices at or above
    // numcolors (never on a valid page) show as the brightest colour.
    uint32_t* blocks = image.blocks;
    // The key is unique for each pair because the colour scheme is limited to 0..3.
    const int32_t key = editor.drawingscheme * 4 + colorscheme;
    if (image.blockskey != key) {
        for (uint32_t i = 0; i < n; ++i) {
            dotPattern(scheme[i], editor.drawingscheme, blocks + 16 * i);
            const uint32_t luminance = levelLuminance(palette, i);
            dotPattern(ghostColor(colorscheme, true, luminance), editor.drawingscheme, blocks + 16 * (BEFORE_BLOCK + i));
            dotPattern(ghostColor(colorscheme, false, luminance), editor.drawingscheme, blocks + 16 * (AFTER_BLOCK + i));
        }
        // Copying block n-1 up to 255 means every possible byte, whether from the page or its
        // neighbours, indexes a filled block. Each copy is 64 bytes, which is 16 words.
        for (uint32_t i = n; i < 256; ++i) {
            std::memcpy(blocks + 16 * i, blocks + 16 * (n - 1), 64);
            std::memcpy(blocks + 16 * (BEFORE_BLOCK + i), blocks + 16 * (BEFORE_BLOCK + n - 1), 64);
            std::memcpy(blocks + 16 * (AFTER_BLOCK + i), blocks + 16 * (AFTER_BLOCK + n - 1), 64);
        }
        for (int k = 0; k < 16; ++k) {
            blocks[CHECKER_BLOCK * 16 + k] = CHECKER_FIRST;
            blocks[(CHECKER_BLOCK + 1) * 16 + k] = CHECKER_SECOND;
        }
        image.blockskey = key;
    }
    const bool stencil = editor.stencilmode;
    const uint32_t stencilcolor = palette.stencilcolor;

    // stride is the number of texels in one texel row; the row pointer moves four of them per dot
    // row.
    const size_t stride = size_t(xres) * 4;
    uint32_t* row = image.texels;
    for (int32_t y = 0; y < yres; ++y, row += 4 * stride) {
        const size_t at = size_t(y) * size_t(xres);
        const uint8_t* line = dots + at;
        const uint8_t* ghostbefore = before ? before + at : nullptr;
        const uint8_t* ghostafter = after ? after + at : nullptr;
        for (int32_t x = 0; x < xres; ++x) {
            const uint32_t i = line[x];
            // The checker alternates by the parity of x XOR y, so neighbouring stencil dots
            // differ.
            const uint32_t* b = (stencil && i == stencilcolor) ? blocks + 16 * (CHECKER_BLOCK + ((x ^ y) & 1))
                                                               : blocks + 16 * i;
            // A dark dot that is also the stencil colour loses its checker to a ghost when either
            // neighbour page has a lit dot there.
            if (i == 0) {
                if (ghostbefore && ghostbefore[x] != 0) b = blocks + 16 * (BEFORE_BLOCK + ghostbefore[x]);
                else if (ghostafter && ghostafter[x] != 0) b = blocks + 16 * (AFTER_BLOCK + ghostafter[x]);
            }
            // Each of the block's four rows goes to the matching texel row below the dot's
            // top-left texel.
            uint32_t* t = row + 4 * size_t(x);
            std::memcpy(t, b, 16);
            std::memcpy(t + stride, b + 4, 16);
            std::memcpy(t + 2 * stride, b + 8, 16);
            std::memcpy(t + 3 * stride, b + 12, 16);
        }
    }
}

}  // namespace lg
