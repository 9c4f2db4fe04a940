// The media adapters as modules loaded when a file first needs one: gdk-pixbuf (pictures),
// FFmpeg (videos and APNG), libwebp (WebP) and FreeType with fontconfig (the system's fonts).
// A job that reads none of those files starts without their libraries, which are most of
// what the dynamic linker would otherwise load.
//
// A module is a shared object in the program's module folder: `<folder>/pixbuf.so`,
// `ffmpeg.so`, `webp.so`, `freetype.so`. The folder is found from the running program: the package's
// (LUMAGRID_MODULE_RELDIR from the program's own folder, ../lib/lumagrid from /usr/bin), or,
// when that folder does not exist, `modules` beside the program (the build tree). Another
// adapter joins by a row in the module table of media_modules.cpp, its services in
// MediaServices, and an entry file like pixbuf_module.cpp.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "core/font.h"
#include "core/lumagrid.h"

namespace lg {

// What a module fills in: the services it provides; the others keep their defaults.
struct MediaServices {
    PictureDecoder picture;
    VideoFrameSource video;
    AnimationSource webp;
    AnimationSource apng;
    FontService fonts;
};

// Every module exports this C function: it fills services and returns true when version and
// size are the program's version and sizeof(MediaServices) it was built with, else false.
#define LUMAGRID_MODULE_ENTRY lumagrid_module
using ModuleEntry = bool (*)(const char* version, size_t size, MediaServices* services);
constexpr const char* MODULE_ENTRY_NAME = "lumagrid_module";
#define LUMAGRID_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// What the entry checks first: a module fits only the program version it was built with.
inline bool moduleFits(const char* version, size_t size) {
    return std::strcmp(version, LUMAGRID_VERSION) == 0 && size == sizeof(MediaServices);
}

// The folder the modules are loaded from, as described above.
std::string moduleFolder();

// The services each of which loads its module on its first use (the module stays loaded to
// the end of the process; loading is thread-safe) and then passes every call on to it.
// unavailable() also loads it: null when it loaded, else why not (the module's path and the
// dynamic linker's or the module's own words), and every other call then fails as its
// service's default does. The font service has no unavailable(): its open() fails with
// NotFound and that reason.
MediaServices servicesOnDemand();

}  // namespace lg
