#include "platform/media_modules.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace lg {
namespace {

enum class Module { Pixbuf, Ffmpeg, Webp, Freetype };

struct ModuleFile {
    const char* file;
    const char* library;  // what it adapts, for the message when it cannot be loaded
};
constexpr ModuleFile MODULES[] = {
    {"pixbuf.so", "gdk-pixbuf"},
    {"ffmpeg.so", "FFmpeg"},
    {"webp.so", "libwebp"},
    {"freetype.so", "FreeType"},
};
constexpr int MODULE_COUNT = sizeof MODULES / sizeof MODULES[0];

// A module once its load was tried: its services, or why it has none.
struct Loaded {
    std::once_flag once;
    bool ok = false;
    MediaServices services;
    std::string error;
};
Loaded loaded[MODULE_COUNT];

void load(Module m, Loaded& l) {
    const ModuleFile& file = MODULES[int(m)];
    const std::string path = moduleFolder() + "/" + file.file;
    const std::string intro = std::string("the ") + file.library + " module cannot be loaded: ";
    // Every symbol is bound now, so a module that does not fit its libraries fails here and
    // not in the middle of a load.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        l.error = intro + (why ? why : path);
        return;
    }
    auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, MODULE_ENTRY_NAME));
    if (!entry || !entry(LUMAGRID_VERSION, sizeof(MediaServices), &l.services)) {
        l.error = intro + path + " is no module of lumagrid " LUMAGRID_VERSION;
        l.services = MediaServices{};
        dlclose(handle);
        return;
    }
    l.ok = true;  // the module stays loaded: its functions are called to the end
}

Loaded& module(Module m) {
    Loaded& l = loaded[int(m)];
    std::call_once(l.once, [&] { load(m, l); });
    return l;
}

// The services of a module known to be loaded (a handle exists only once it was).
const MediaServices& services(Module m) { return loaded[int(m)].services; }

const char* unavailable(Module m) {
    const Loaded& l = module(m);
    return l.ok ? nullptr : l.error.c_str();
}

// ---- Pictures ----

const PictureDecoder* pictureDecoder() {
    const Loaded& l = module(Module::Pixbuf);
    return l.ok ? &l.services.picture : nullptr;
}

PictureDecoder pictureOnDemand() {
    PictureDecoder d;
    d.probe = [](void*, const char* path, int32_t* width, int32_t* height) {
        const PictureDecoder* p = pictureDecoder();
        return p && p->probe(p->user, path, width, height);
    };
    d.load = [](void*, const char* path, const PictureRequest& request, DecodedPicture* picture) {
        const PictureDecoder* p = pictureDecoder();
        return p ? p->load(p->user, path, request, picture) : PictureLoad::NotPicture;
    };
    d.readRow = [](void*, const DecodedPicture* picture, int32_t y, uint32_t* out) {
        const PictureDecoder& p = services(Module::Pixbuf).picture;
        p.readRow(p.user, picture, y, out);
    };
    d.release = [](void*, DecodedPicture* picture) {
        const PictureDecoder& p = services(Module::Pixbuf).picture;
        p.release(p.user, picture);
    };
    d.unavailable = [](void*) { return unavailable(Module::Pixbuf); };
    return d;
}

// ---- Videos ----

VideoFrameSource videoOnDemand() {
    VideoFrameSource v;
    v.open = [](void*, const char* path, const VideoRequest& request, void** handle, VideoInfo* info) {
        *handle = nullptr;
        if (const char* why = unavailable(Module::Ffmpeg)) {
            std::snprintf(info->error, sizeof info->error, "%s", why);
            return VideoOpenResult::NoDecoder;
        }
        const VideoFrameSource& s = services(Module::Ffmpeg).video;
        return s.open(s.user, path, request, handle, info);
    };
    v.fetch = [](void* handle, int32_t position) { return services(Module::Ffmpeg).video.fetch(handle, position); };
    v.row = [](void* handle, int32_t y) { return services(Module::Ffmpeg).video.row(handle, y); };
    v.time = [](void* handle, FrameTime* time) { return services(Module::Ffmpeg).video.time(handle, time); };
    v.close = [](void* handle) {
        if (handle) services(Module::Ffmpeg).video.close(handle);
    };
    v.unavailable = [](void*) { return unavailable(Module::Ffmpeg); };
    return v;
}

// ---- Animated pictures: one of a module's two animation sources ----

template <Module M, AnimationSource MediaServices::*Source>
AnimationSource animationOnDemand() {
    AnimationSource a;
    a.open = [](void*, const char* path, int64_t maxpixels, void** handle, AnimationInfo* info) {
        *handle = nullptr;
        if (const char* why = unavailable(M)) {
            std::snprintf(info->error, sizeof info->error, "%s", why);
            return AnimationOpen::NotAnimation;
        }
        const AnimationSource& s = services(M).*Source;
        return s.open(s.user, path, maxpixels, handle, info);
    };
    a.next = [](void* handle, size_t* stride) { return (services(M).*Source).next(handle, stride); };
    a.time = [](void* handle, FrameTime* time) { return (services(M).*Source).time(handle, time); };
    a.close = [](void* handle) {
        if (handle) (services(M).*Source).close(handle);
    };
    a.unavailable = [](void*) { return unavailable(M); };
    return a;
}

// ---- Fonts ----

FontService fontsOnDemand() {
    FontService f;
    f.open = [](void*, const char* wanted, bool levels, void** handle, FontInfo* info, char* error) {
        *handle = nullptr;
        if (const char* why = unavailable(Module::Freetype)) {
            std::snprintf(error, FONT_ERROR, "%s", why);
            return FontOpen::NotFound;
        }
        const FontService& s = services(Module::Freetype).fonts;
        return s.open(s.user, wanted, levels, handle, info, error);
    };
    f.glyph = [](void* handle, uint32_t codepoint, Glyph* glyph) {
        return services(Module::Freetype).fonts.glyph(handle, codepoint, glyph);
    };
    f.close = [](void* handle) {
        if (handle) services(Module::Freetype).fonts.close(handle);
    };
    return f;
}

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string moduleFolder() {
    // The program's own folder; "." only when the system cannot say where the program is.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = ".";
    if (n > 0) {
        folder.assign(self, size_t(n));
        folder.erase(folder.rfind('/'));  // the kernel's path is absolute: it has a slash
    }
    const std::string built = folder + "/modules";
    // Each leading ".." of the package's path takes one folder off the program's, so that
    // messages name /usr/lib/lumagrid rather than /usr/bin/../lib/lumagrid.
    std::string relative = LUMAGRID_MODULE_RELDIR;
    while (relative.rfind("../", 0) == 0 && folder.rfind('/') != std::string::npos && folder.rfind('/') > 0) {
        folder.erase(folder.rfind('/'));
        relative.erase(0, 3);
    }
    const std::string installed = folder + "/" + relative;
    return !isFolder(installed) && isFolder(built) ? built : installed;
}

MediaServices servicesOnDemand() {
    MediaServices s;
    s.picture = pictureOnDemand();
    s.video = videoOnDemand();
    s.webp = animationOnDemand<Module::Webp, &MediaServices::webp>();
    s.apng = animationOnDemand<Module::Ffmpeg, &MediaServices::apng>();
    s.fonts = fontsOnDemand();
    return s;
}

}  // namespace lg
