// The gdk-pixbuf picture decoder as a module (see media_modules.h).
#include "platform/media_modules.h"
#include "platform/picture_pixbuf.h"

LUMAGRID_MODULE_EXPORT bool LUMAGRID_MODULE_ENTRY(const char* version, size_t size, lg::MediaServices* services) {
    if (!lg::moduleFits(version, size)) return false;
    services->picture = lg::pixbufPictureDecoder();
    return true;
}
