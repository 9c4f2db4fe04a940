/* The peer of a GIF import, for bench/gif_import_vs_giflib.sh: a small giflib program that
 * does what the converter does with a GIF animation, the plain way. It decodes every frame
 * with giflib (DGifGetLine), draws it over a canvas of the logical screen (transparent index
 * kept from the Graphic Control Extension), takes each dot's luminance (the canvas pixel
 * itself when the screen has the display's size, else the average of the pixels the dot
 * covers) and the nearest of four levels, and writes the levels as text, one digit per dot, a
 * row per line and an empty line between frames. The text is written as the converter writes
 * its files: to a temporary file beside OUTPUT, synced, then renamed over it.
 * Usage: giflib_import_driver GIF XRES YRES OUTPUT */
#include <gif_lib.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int luminance(uint32_t v) {
    return (int)((72477576ull * ((v >> 16) & 0xFF) + 179851760ull * ((v >> 8) & 0xFF) + 16106127ull * (v & 0xFF)) >> 28);
}

/* The nearest of the converter's four default levels (luminances 51, 84, 168, 255): the thresholds halfway. */
static char levelOf(int l) {
    static const int thresholds[3] = {67, 126, 211};
    int i = 0;
    while (i < 3 && l > thresholds[i]) ++i;
    return (char)('0' + i);
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s GIF XRES YRES OUTPUT\n", argv[0]);
        return 2;
    }
    const int xres = atoi(argv[2]), yres = atoi(argv[3]);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (!gif) {
        fprintf(stderr, "%s: %s\n", argv[1], GifErrorString(error));
        return 1;
    }
    const size_t namelength = strlen(argv[4]) + 8;
    char* temporary = malloc(namelength);
    if (!temporary) return 1;
    snprintf(temporary, namelength, "%s.XXXXXX", argv[4]);
    const int fd = mkstemp(temporary);
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : NULL;
    if (!out) {
        perror(argv[4]);
        return 1;
    }
    const int width = gif->SWidth, height = gif->SHeight;
    uint32_t* canvas = calloc((size_t)width * height, sizeof *canvas);
    GifPixelType* line = malloc((size_t)width > 0 ? (size_t)width : 1);
    char* text = malloc((size_t)(xres + 1) * yres);
    if (!canvas || !line || !text || width <= 0 || height <= 0) return 1;
    int transparent = -1, frames = 0, type;
    do {
        if (DGifGetRecordType(gif, (GifRecordType*)&type) == GIF_ERROR) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* ext;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) break;
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                DGifExtensionToGCB(ext[0], ext + 1, &gcb);
                transparent = gcb.TransparentColor;
            }
            while (ext && DGifGetExtensionNext(gif, &ext) != GIF_ERROR && ext) {
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) break;
            const GifImageDesc* d = &gif->Image;
            const ColorMapObject* map = d->ColorMap ? d->ColorMap : gif->SColorMap;
            uint32_t colors[256] = {0};
            for (int i = 0; map && i < map->ColorCount && i < 256; ++i)
                colors[i] = (uint32_t)map->Colors[i].Red << 16 | (uint32_t)map->Colors[i].Green << 8 | map->Colors[i].Blue;
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            const int passes = d->Interlace ? 4 : 1;
            for (int p = 0; p < passes; ++p) {
                for (int y = d->Interlace ? start[p] : 0; y < d->Height; y += d->Interlace ? step[p] : 1) {
                    if (DGifGetLine(gif, line, d->Width) == GIF_ERROR) goto done;
                    const int row = d->Top + y;
                    if (row >= height) continue;
                    uint32_t* dst = canvas + (size_t)row * width;
                    for (int x = 0; x < d->Width && d->Left + x < width; ++x)
                        if (line[x] != transparent) dst[d->Left + x] = colors[line[x]];
                }
            }
            /* One frame: luminance, level, text. */
            char* t = text;
            for (int dy = 0; dy < yres; ++dy) {
                const int y0 = dy * height / yres, y1 = (dy + 1) * height / yres;
                for (int dx = 0; dx < xres; ++dx) {
                    int l;
                    if (width == xres && height == yres) {
                        l = luminance(canvas[(size_t)dy * width + dx]);
                    } else {
                        const int x0 = dx * width / xres, x1 = (dx + 1) * width / xres;
                        uint32_t r = 0, g = 0, b = 0, n = 0;
                        for (int y = y0; y < y1; ++y)
                            for (int x = x0; x < x1; ++x) {
                                const uint32_t v = canvas[(size_t)y * width + x];
                                r += (v >> 16) & 0xFF;
                                g += (v >> 8) & 0xFF;
                                b += v & 0xFF;
                                ++n;
                            }
                        l = n ? luminance((r / n) << 16 | (g / n) << 8 | (b / n)) : 0;
                    }
                    *t++ = levelOf(l);
                }
                *t++ = '\n';
            }
            if (frames > 0) fputc('\n', out);
            fwrite(text, 1, (size_t)(t - text), out);
            ++frames;
            transparent = -1;
        }
    } while (type != TERMINATE_RECORD_TYPE);
done:
    DGifCloseFile(gif, &error);
    free(canvas);
    free(line);
    free(text);
    if (fflush(out) != 0 || fsync(fileno(out)) != 0 || fclose(out) != 0 || rename(temporary, argv[4]) != 0) {
        unlink(temporary);
        return 1;
    }
    free(temporary);
    printf("%d frames\n", frames);
    return frames > 0 ? 0 : 1;
}
