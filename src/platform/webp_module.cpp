// The libwebp animation source as a module (see media_modules.h).
#include "platform/animation_webp.h"
#include "platform/media_modules.h"

LUMAGRID_MODULE_EXPORT bool LUMAGRID_MODULE_ENTRY(const char* version, size_t size, lg::MediaServices* services) {
    if (!lg::moduleFits(version, size)) return false;
    services->webp = lg::webpAnimationSource();
    return true;
}
