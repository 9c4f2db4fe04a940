// The program-wide state: settings, page store, editor state, palette, texel image and the
// platform services, as plain structs. The editor creates one instance at start-up
// (createLumagrid); tests and the converter build their own. Commands take the whole of it;
// the layers below take only the part they use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lg {

// How a source of another size than the display is brought onto it: not at all (it is
// refused), stretched to the display, scaled to fit inside with black bars, or scaled to
// fill with its middle cut out.
enum class FitMode { None, Stretch, Contain, Cover };

struct Settings {
    int32_t xres = 128;            // dots across
    int32_t yres = 32;             // dots down
    uint32_t numcolors = 4;        // brightness levels, 1..256
    uint32_t darkestpercent = 20;  // brightness of index 0, 0..100
    uint32_t stencilcolor = 1;     // index that stencil mode marks as transparent
    FitMode fit = FitMode::None;   // how loads fit sources of another size
    uint32_t delayms = 25;         // time per page of a saved GIF; playback's pace by default
};

struct EditorState {
    int32_t drawcolor = 0;
    int32_t cursorx = 0;
    int32_t cursory = 0;
    bool drawlock = false;
    bool stencilmode = false;
    bool playback = false;
    int32_t drawingscheme = 1;  // 0..3
    int32_t colorscheme = 0;    // 0..3
    int32_t windowwidth = 0;
    int32_t windowheight = 0;
};

constexpr int UNDO_SLOTS = 32;

// UndoRing: UNDO_SLOTS page-sized slots in one block, slot k at k * pagesize.
struct UndoHistory {
    uint8_t* ring = nullptr;
    int32_t undopos = -1;  // slot the next undo restores; -1: nothing to undo
    int32_t undotop = -1;  // highest slot holding a state; -1: none
};

struct StoredPage {
    uint8_t* dots = nullptr;  // xres * yres colour indices, row-major, row 0 on top
    UndoHistory history;
};

struct PageStore {
    StoredPage* pages = nullptr;
    int32_t capacity = 0;
    int32_t pagecount = 0;
    int32_t currentpage = 0;
    int32_t firstactive = 0;
    int32_t lastactive = 0;
    int32_t xres = 0;  // every page's size, fixed when the store is allocated
    int32_t yres = 0;
    size_t pagesize = 0;  // xres * yres
    // Where page and ring memory comes from; tests swap it to simulate exhaustion.
    void* (*allocate)(size_t bytes) = nullptr;
    uint32_t* fillstack = nullptr;  // flood-fill scratch, one entry per dot
};

// What a colour index means: its brightness and its four preview tints. Built once from the
// settings; numcolors and stencilcolor are the settings' own.
struct Palette {
    uint32_t numcolors = 0;
    uint32_t stencilcolor = 0;
    uint32_t* brightness = nullptr;  // BrightnessTable: percent per colour index
    uint32_t* schemes[4] = {};       // ColorScheme 0..3: 0x00RRGGBB per colour index
};

// The preview as texels: (4*xres) x (4*yres), top row first, rebuilt on every display pass.
struct TexelImage {
    uint32_t* texels = nullptr;
    uint32_t* blocks = nullptr;  // 4x4 texel block per index (256) and the two checkers
    int32_t blockskey = -1;      // schemes the blocks were built for; -1: none yet
    int32_t xres = 0;            // dots; the image is 4 texels per dot each way
    int32_t yres = 0;
};

// Every service below is a plain struct of function pointers whose defaults do nothing
// (a dialog that cancels, a decoder that reads nothing), so no caller checks for a missing one.

// Window services the commands need; the editor fills them from GLUT.
struct WindowService {
    void (*getSize)(void* user, int* width, int* height) = [](void*, int* w, int* h) { *w = *h = 0; };
    void (*requestSize)(void* user, int width, int height) = [](void*, int, int) {};
    void (*quit)(void* user, int status) = [](void*, int) {};  // does not return in the editor
    void (*sleepMs)(void* user, int ms) = [](void*, int) {};
    void* user = nullptr;
};

struct FileFilter {
    const char* label;
    const char* pattern;
};

// Modal dialogs. Paths fit PATH_BUFFER bytes (at most 1023 characters).
constexpr size_t PATH_BUFFER = 1024;
struct DialogService {
    bool (*askOpenPath)(void* user, const FileFilter* filters, int count, char* path) =
        [](void*, const FileFilter*, int, char*) { return false; };
    bool (*askSavePath)(void* user, FileFilter filter, const char* defaultext, char* path) =
        [](void*, FileFilter, const char*, char*) { return false; };
    void (*showError)(void* user, const char* text, const char* title) = [](void*, const char*, const char*) {};
    void* user = nullptr;
};

// Decodes picture files. Pixels come as 0x00BBGGRR (red in the low byte), 0xFFFFFFFF for
// a pixel that cannot be read (or is transparent); column x from the left, row y from the top.
struct DecodedPicture {
    int32_t width = 0;
    int32_t height = 0;
    void* handle = nullptr;
};
struct PictureDecoder {
    bool (*load)(void* user, const char* path, DecodedPicture* picture) =
        [](void*, const char*, DecodedPicture*) { return false; };
    uint32_t (*pixel)(void* user, const DecodedPicture* picture, int32_t x, int32_t y) =
        [](void*, const DecodedPicture*, int32_t, int32_t) { return 0xFFFFFFFFu; };
    void (*release)(void* user, DecodedPicture* picture) = [](void*, DecodedPicture*) {};
    void* user = nullptr;
};

// Frames of a video file's first video stream. Positions count from 0; the length is the
// number of frames. Pixels come as 0x00RRGGBB, width * height of them, top row first.
enum class VideoOpenResult { Ok, NoStream, NoDecoder };
// Ended: the stream holds no further frame at all (a file cut short or a length that
// overstates it); every later fetch would fail too.
enum class VideoFetch { Frame, Failed, Ended };
struct VideoInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t length = 0;
    char error[160] = {};  // why open failed, in the decoding library's words
};
struct VideoFrameSource {
    // NoStream: no decodable video stream; NoDecoder: its decoder cannot be set up.
    VideoOpenResult (*open)(void* user, const char* path, void** handle, VideoInfo* info) =
        [](void*, const char*, void**, VideoInfo*) { return VideoOpenResult::NoStream; };
    // Fetched in increasing positions from 1; a failed position may be asked again.
    VideoFetch (*fetch)(void* handle, int32_t position, uint32_t* pixels) =
        [](void*, int32_t, uint32_t*) { return VideoFetch::Ended; };
    void (*close)(void* handle) = [](void*) {};
    void* user = nullptr;
};

// Told after each page an animation import writes (the converter shows it on a terminal).
struct ProgressService {
    void (*frame)(void* user, int32_t done, int32_t count) = [](void*, int32_t, int32_t) {};
    void* user = nullptr;
};

struct Lumagrid {
    Settings settings;
    EditorState editor;
    PageStore store;
    Palette palette;
    TexelImage image;
    WindowService window;
    DialogService dialogs;
    PictureDecoder picture;
    VideoFrameSource video;
    ProgressService progress;
};

}  // namespace lg
