// The program-wide state: settings, page store, editor state, display tables and the
// platform services. The editor creates one instance at start-up; tests and the converter
// build their own. Operations are free functions that take it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lg {

struct Settings {
    int32_t xres = 128;            // dots across
    int32_t yres = 32;             // dots down
    uint32_t numcolors = 4;        // brightness levels, 1..256
    uint32_t darkestpercent = 20;  // brightness of index 0, 0..100
    uint32_t stencilcolor = 1;     // index that stencil mode marks as transparent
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
    size_t pagesize = 0;  // xres * yres
    // Where page and ring memory comes from; tests swap it to simulate exhaustion.
    void* (*allocate)(size_t bytes) = nullptr;
    uint32_t* fillstack = nullptr;  // flood-fill scratch, one entry per dot
};

struct DisplayTables {
    uint32_t* brightness = nullptr;   // BrightnessTable: percent per colour index
    uint32_t* schemes[4] = {};        // ColorScheme 0..3: 0x00RRGGBB per colour index
    uint32_t* texels = nullptr;       // TexelBuffer: (4*xres) x (4*yres), top row first
    uint32_t* blocks = nullptr;       // 4x4 texel block per index (256) and the two checkers
    int32_t blockskey = -1;           // schemes the blocks were built for; -1: none yet
    int32_t texturexres = 1;
    int32_t textureyres = 1;
};

// Window services the commands need; the editor fills them from GLUT.
struct WindowService {
    void (*getSize)(void* user, int* width, int* height) = nullptr;
    void (*requestSize)(void* user, int width, int height) = nullptr;
    void (*quit)(void* user, int status) = nullptr;  // does not return in the editor
    void (*sleepMs)(void* user, int ms) = nullptr;
    void* user = nullptr;
};

struct FileFilter {
    const char* label;
    const char* pattern;
};

// Modal dialogs. Paths fit PATH_BUFFER bytes (at most 1023 characters).
constexpr size_t PATH_BUFFER = 1024;
struct DialogService {
    bool (*askOpenPath)(void* user, const FileFilter* filters, int count, char* path) = nullptr;
    bool (*askSavePath)(void* user, FileFilter filter, const char* defaultext, char* path) = nullptr;
    void (*showError)(void* user, const char* text, const char* title) = nullptr;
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
    bool (*load)(void* user, const char* path, DecodedPicture* picture) = nullptr;
    uint32_t (*pixel)(void* user, const DecodedPicture* picture, int32_t x, int32_t y) = nullptr;
    void (*release)(void* user, DecodedPicture* picture) = nullptr;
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
};
struct VideoFrameSource {
    // NoStream: no decodable video stream; NoDecoder: its decoder cannot be set up.
    VideoOpenResult (*open)(void* user, const char* path, void** handle, VideoInfo* info) = nullptr;
    // Fetched in increasing positions from 1; a failed position may be asked again.
    VideoFetch (*fetch)(void* handle, int32_t position, uint32_t* pixels) = nullptr;
    void (*close)(void* handle) = nullptr;
    void* user = nullptr;
};

// Told after each page an animation import writes (the converter shows it on a terminal).
struct ProgressService {
    void (*frame)(void* user, int32_t done, int32_t count) = nullptr;
    void* user = nullptr;
};

struct Lumagrid {
    Settings settings;
    EditorState editor;
    PageStore store;
    DisplayTables display;
    WindowService window;
    DialogService dialogs;
    PictureDecoder picture;
    VideoFrameSource video;
    ProgressService progress;
};

enum class StartupResult { Ok, BadSize, BadColors, TooLarge, OutOfMemory };

// Builds the state for the given (already bounded) settings: brightness table and colour
// schemes, drawcolor, cursor and window size, one blank page with an empty history, the
// texel buffer. Services stay empty until the caller sets them. On failure everything
// obtained so far is released.
StartupResult createLumagrid(Lumagrid& app, const Settings& settings);
void destroyLumagrid(Lumagrid& app);

// The one line (without the program's name) that says why start-up failed.
const char* startupMessage(StartupResult result);

}  // namespace lg
