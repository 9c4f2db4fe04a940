#include "platform/picture_pixbuf.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace lg {
namespace {

constexpr uint32_t TRANSPARENT = 0xFFFFFFFF;

// A decoded picture read in its upright orientation: row y of the result starts at `first`
// for y = 0 and moves by `rowstep` per row; its pixels lie `pixelstep` bytes apart. Each
// pixel is R, G, B and, with four channels, an alpha that is not premultiplied.
struct Pixels {
    GdkPixbuf* pixbuf;
    const guint8* first;
    ptrdiff_t rowstep;
    ptrdiff_t pixelstep;
    int channels;
};

// Where upright pixel (0, 0) lies and how x and y move in the stored picture, for the eight
// orientations of an EXIF tag (1: as stored, 2: mirrored, 3: turned half round, 4: flipped,
// 5: transposed, 6: to be turned a quarter clockwise, 7: transversed, 8: a quarter
// anticlockwise). Orientations 5 to 8 swap width and height.
void orient(Pixels& p, int orientation, int width, int height, int rowstride) {
    const ptrdiff_t right = p.channels, down = rowstride;
    const ptrdiff_t lastx = ptrdiff_t(width - 1) * right, lasty = ptrdiff_t(height - 1) * down;
    struct Walk { ptrdiff_t start, alongx, alongy; };
    Walk w{0, right, down};
    switch (orientation) {
        case 2: w = {lastx, -right, down}; break;
        case 3: w = {lastx + lasty, -right, -down}; break;
        case 4: w = {lasty, right, -down}; break;
        case 5: w = {0, down, right}; break;
        case 6: w = {lasty, -down, right}; break;
        case 7: w = {lastx + lasty, -down, -right}; break;
        case 8: w = {lastx, down, -right}; break;
        default: break;
    }
    p.first = gdk_pixbuf_read_pixels(p.pixbuf) + w.start;
    p.pixelstep = w.alongx;
    p.rowstep = w.alongy;
}

bool probe(void*, const char* path, int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    if (!gdk_pixbuf_get_file_info(path, &w, &h) || w <= 0 || h <= 0) return false;
    *width = w;
    *height = h;
    return true;
}

// The first of 1/2, 1/4 and 1/8 (as 2, 4, 8) at which libjpeg's decode of a JPEG, each side
// rounded up, has at most maxpixels pixels; 0 when none does or the picture is no JPEG.
int jpegReduction(GdkPixbufFormat* format, int width, int height, int64_t maxpixels) {
    gchar* name = gdk_pixbuf_format_get_name(format);
    const bool jpeg = name && std::strcmp(name, "jpeg") == 0;
    g_free(name);
    if (!jpeg) return 0;
    for (int d = 2; d <= 8; d *= 2) {
        if (int64_t((width + d - 1) / d) * ((height + d - 1) / d) <= maxpixels) return d;
    }
    return 0;
}

PictureLoad load(void*, const char* path, const PictureRequest& request, DecodedPicture* picture) {
    *picture = DecodedPicture{};
    int width = 0, height = 0;
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path, &width, &height);
    if (!format || width <= 0 || height <= 0) return PictureLoad::NotPicture;
    GdkPixbuf* pixbuf = nullptr;
    if (int64_t(width) * height <= request.maxpixels) {
        pixbuf = gdk_pixbuf_new_from_file(path, nullptr);
    } else if (const int d = jpegReduction(format, width, height, request.maxpixels)) {
        // Asked for exactly the size the decoder reduces to, the loader does not scale again.
        // A JPEG that fails here is damaged, not too large.
        pixbuf = gdk_pixbuf_new_from_file_at_scale(path, (width + d - 1) / d, (height + d - 1) / d, FALSE, nullptr);
    } else {
        picture->width = width;
        picture->height = height;
        return PictureLoad::TooLarge;
    }
    if (!pixbuf) return PictureLoad::NotPicture;
    // Every loader delivers 8-bit RGB or RGBA; anything else is not read rather than misread.
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    Pixels* decoded = nullptr;
    if (gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
        channels == (alpha ? 4 : 3)) {
        decoded = new (std::nothrow) Pixels{pixbuf, nullptr, 0, 0, channels};
    }
    if (!decoded) {
        g_object_unref(pixbuf);
        return PictureLoad::NotPicture;
    }
    int orientation = 1;
    if (request.upright) {
        const gchar* tag = gdk_pixbuf_get_option(pixbuf, "orientation");
        if (tag) orientation = std::atoi(tag);
        if (orientation < 1 || orientation > 8) orientation = 1;
    }
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    orient(*decoded, orientation, w, h, gdk_pixbuf_get_rowstride(pixbuf));
    picture->width = orientation >= 5 ? h : w;
    picture->height = orientation >= 5 ? w : h;
    picture->handle = decoded;
    return PictureLoad::Ok;
}

void readRow(void*, const DecodedPicture* picture, int32_t y, uint32_t* out) {
    const auto* d = static_cast<const Pixels*>(picture->handle);
    if (!d || y < 0 || y >= picture->height) {
        for (int32_t x = 0; x < picture->width; ++x) out[x] = TRANSPARENT;
        return;
    }
    const guint8* p = d->first + ptrdiff_t(y) * d->rowstep;
    const ptrdiff_t step = d->pixelstep;
    if (d->channels == 4) {
        for (int32_t x = 0; x < picture->width; ++x, p += step)
            out[x] = p[3] < 128 ? TRANSPARENT : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    } else {
        for (int32_t x = 0; x < picture->width; ++x, p += step)
            out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
}

void release(void*, DecodedPicture* picture) {
    auto* decoded = static_cast<Pixels*>(picture->handle);
    if (decoded) {
        g_object_unref(decoded->pixbuf);
        delete decoded;
    }
    *picture = DecodedPicture{};
}

}  // namespace

PictureDecoder pixbufPictureDecoder() {
    return {.probe = probe, .load = load, .readRow = readRow, .release = release};
}

}  // namespace lg
