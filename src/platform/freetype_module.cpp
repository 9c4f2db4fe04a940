// The system's fonts through FreeType and fontconfig as a module (see media_modules.h).
#include "platform/font_freetype.h"
#include "platform/media_modules.h"

LUMAGRID_MODULE_EXPORT bool LUMAGRID_MODULE_ENTRY(const char* version, size_t size, lg::MediaServices* services) {
    if (!lg::moduleFits(version, size)) return false;
    services->fonts = lg::freetypeFontService();
    return true;
}
