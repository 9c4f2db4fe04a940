#include "platform/picture_pixbuf.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <new>

namespace lg {
namespace {

constexpr uint32_t UNREADABLE = 0xFFFFFFFF;

// Pixel (x, y) starts at pixels + y * rowstride + x * channels: R, G, B and, with four
// channels, an alpha that is not premultiplied.
struct Pixels {
    GdkPixbuf* pixbuf;
    const guint8* pixels;
    int rowstride;
    int channels;
};

bool load(void*, const char* path, DecodedPicture* picture) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path, &error);
    if (!pixbuf) {
        if (error) g_error_free(error);
        return false;
    }
    // Every loader delivers 8-bit RGB or RGBA; anything else is not read rather than misread.
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    Pixels* decoded = nullptr;
    if (gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
        channels == (alpha ? 4 : 3)) {
        decoded = new (std::nothrow) Pixels{pixbuf, gdk_pixbuf_read_pixels(pixbuf), gdk_pixbuf_get_rowstride(pixbuf), channels};
    }
    if (!decoded) {
        g_object_unref(pixbuf);
        return false;
    }
    picture->width = gdk_pixbuf_get_width(pixbuf);
    picture->height = gdk_pixbuf_get_height(pixbuf);
    picture->handle = decoded;
    return true;
}

uint32_t pixel(void*, const DecodedPicture* picture, int32_t x, int32_t y) {
    const auto* decoded = static_cast<const Pixels*>(picture->handle);
    if (!decoded || x < 0 || y < 0 || x >= picture->width || y >= picture->height) return UNREADABLE;
    const guint8* p = decoded->pixels + size_t(y) * size_t(decoded->rowstride) + size_t(x) * size_t(decoded->channels);
    if (decoded->channels == 4 && p[3] < 128) return UNREADABLE;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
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

PictureDecoder pixbufPictureDecoder() { return PictureDecoder{load, pixel, release, nullptr}; }

}  // namespace lg
