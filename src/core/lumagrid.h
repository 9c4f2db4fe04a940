// The program-wide state: settings, page store, editor state, palette, texel image and the
// platform services, as plain structs. The editor creates one instance at start-up
// (createLumagrid); tests and the converter build their own. Commands take the whole of it;
// the layers below take only the part they use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/drawing.h"
#include "core/font.h"
#include "core/output.h"

namespace lg {

// How a source of another size than the display is brought onto it: not at all (it is
// refused), stretched to the display, scaled to fit inside with black bars, or scaled to
// fill with its middle cut out.
enum class FitMode { None, Stretch, Contain, Cover };

// How an animation's frames become pages: one page per frame, or on the 25 ms page beat so
// that the pages keep the source's own speed (see core/frame_timing.h).
enum class Timing { Frames, Source };

struct Settings {
    int32_t xres = 128;            // dots across
    int32_t yres = 32;             // dots down
    uint32_t numcolors = 4;        // brightness levels, 1..256
    uint32_t darkestpercent = 20;  // brightness of index 0, 0..100
    uint32_t stencilcolor = 1;     // index that stencil mode marks as transparent
    FitMode fit = FitMode::None;   // how loads fit sources of another size
    Timing timing = Timing::Frames;  // how animation loads turn frames into pages
    uint32_t delayms = 25;         // time per page of a saved GIF; playback's pace by default
    OutputSettings output;         // the live output's panel, if one was chosen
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
    // A mouse stroke: from a press until every button is up again, its dots are one undo step.
    uint32_t strokebuttons = 0;   // buttons held, one bit each
    bool strokerecorded = false;  // the stroke's snapshot is taken, on strokepage
    int32_t strokepage = 0;
    uint64_t strokemark = 0;      // PageStore::changes after the stroke's last dot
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

// A page deleted in this run, with its history, and the index it had.
struct DeletedPage {
    StoredPage page;
    int32_t index = 0;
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
    bool history = true;  // pages get an undo ring; a store that is never undone (the converter's) goes without
    uint32_t* fillstack = nullptr;  // flood-fill scratch, one entry per dot
    uint64_t changes = 0;  // grows with every change of a page's dots or of the list of pages
    DeletedPage* deleted = nullptr;  // oldest first, for undeletePage
    int32_t deletedcount = 0;
    int32_t deletedcapacity = 0;
};

// What a colour index means: its brightness and its four preview tints. Built once from the
// settings; numcolors and stencilcolor are the settings' own.
struct Palette {
    uint32_t numcolors = 0;
    uint32_t stencilcolor = 0;
    uint32_t* brightness = nullptr;  // BrightnessTable: percent per colour index
    uint32_t* schemes[4] = {};       // ColorScheme 0..3: 0x00RRGGBB per colour index
};

// The preview as texels: (4*xres) x (4*yres), top row first, rebuilt when what it shows changes.
struct TexelImage {
    uint32_t* texels = nullptr;
    uint32_t* blocks = nullptr;  // 4x4 texel blocks: per index, the two checkers, the ghosts
    int32_t blockskey = -1;      // schemes the blocks were built for; -1: none yet
    int32_t xres = 0;            // dots; the image is 4 texels per dot each way
    int32_t yres = 0;
    uint8_t* shown = nullptr;    // the page as the preview shows it: shape and floating dots on it
    PreviewKey key;              // what the texels were last built from ...
    bool keyvalid = false;       // ... unless something else wrote them since
};

// Every service below is a plain struct of function pointers whose defaults do nothing
// (a dialog that cancels, a decoder that reads nothing), so no caller checks for a missing one.
// A media service (picture decoder, video and animation sources) may live in a library that
// is loaded when first needed: its unavailable() says why it cannot work at all (that library
// could not be loaded), and is null when it can, as by default.
using Unavailable = const char* (*)(void* user);

// Window services the commands need; the editor fills them from GLUT.
struct WindowService {
    void (*getSize)(void* user, int* width, int* height) = [](void*, int* w, int* h) { *w = *h = 0; };
    void (*requestSize)(void* user, int width, int height) = [](void*, int, int) {};
    void (*quit)(void* user, int status) = [](void*, int) {};  // does not return in the editor
    void* user = nullptr;
};

struct FileFilter {
    const char* label;
    const char* pattern;
};

// A recovery copy of an editor that no longer runs, as the start-up dialog offers it.
enum class RecoveryChoice { Keep, Restore, Discard };
struct RecoveryOffer {
    const char* text;       // when it was last written, its pages and settings (one line)
    bool restorable;        // its pages fit this display
    RecoveryChoice choice;  // Keep until the user says otherwise
};

// Modal dialogs. Paths fit PATH_BUFFER bytes (at most 1023 characters).
constexpr size_t PATH_BUFFER = 1024;

// The line of text the text command asks for, and the font it is typed with.
constexpr size_t TEXT_BUFFER = 1024;  // bytes of UTF-8, its end included
struct TextRequest {
    char text[TEXT_BUFFER] = {};
    char fontname[PATH_BUFFER] = {};  // shown, and replaced when the user picks another font
    const char* fontresolved = "";        // what fontname names, or why it does not open
};

struct DialogService {
    // fit: null for files that are never fitted; otherwise the mode the dialog starts from,
    // and the mode chosen in it when the dialog offers the choice (left alone when not).
    // timing: the same for the timing of animations; null for files that are no animation.
    bool (*askOpenPath)(void* user, const FileFilter* filters, int count, char* path, FitMode* fit, Timing* timing) =
        [](void*, const FileFilter*, int, char*, FitMode*, Timing*) { return false; };
    // confirm: ask before the chosen file is replaced; false when the command never writes
    // that name itself (numbered files, about which it asks with confirmReplace).
    bool (*askSavePath)(void* user, FileFilter filter, const char* defaultext, bool confirm, char* path) =
        [](void*, FileFilter, const char*, bool, char*) { return false; };
    void (*showError)(void* user, const char* text, const char* title) = [](void*, const char*, const char*) {};
    // A yes/no question before files are replaced ("... Replace them?"); true: replace.
    bool (*confirmReplace)(void* user, const char* question) = [](void*, const char*) { return false; };
    // One line of text (and perhaps another font) into request; false: cancelled.
    bool (*askText)(void* user, TextRequest* request) = [](void*, TextRequest*) { return false; };
    // At start-up, the recovery copies of editors that no longer run: the user sets each
    // offer's choice (Restore only where restorable).
    void (*askRecovery)(void* user, RecoveryOffer* offers, int count) = [](void*, RecoveryOffer*, int) {};
    void* user = nullptr;
};

// Decodes picture files. Pixels come as 0x00BBGGRR (red in the low byte), 0xFFFFFFFF for
// a pixel that is transparent; column x from the left, row y from the top.
struct DecodedPicture {
    int32_t width = 0;  // as delivered: upright when asked so, reduced when it had to be
    int32_t height = 0;
    void* handle = nullptr;
};
// What a picture load asks for.
struct PictureRequest {
    bool upright = false;   // turn the picture as its embedded orientation says
    int64_t maxpixels = 0;  // decode at most this many pixels, at a reduced size if the format can
};
enum class PictureLoad { Ok, NotPicture, TooLarge };
struct PictureDecoder {
    // The stored size from the file's header, without decoding; false when it is no picture.
    bool (*probe)(void* user, const char* path, int32_t* width, int32_t* height) =
        [](void*, const char*, int32_t*, int32_t*) { return false; };
    // TooLarge (nothing decoded; the stored size in picture) when even the smallest size the
    // format can decode at has more than request.maxpixels pixels.
    PictureLoad (*load)(void* user, const char* path, const PictureRequest& request, DecodedPicture* picture) =
        [](void*, const char*, const PictureRequest&, DecodedPicture*) { return PictureLoad::NotPicture; };
    // Row y (0 <= y < height) as width pixels into out.
    void (*readRow)(void* user, const DecodedPicture* picture, int32_t y, uint32_t* out) =
        [](void*, const DecodedPicture*, int32_t, uint32_t*) {};
    void (*release)(void* user, DecodedPicture* picture) = [](void*, DecodedPicture*) {};
    Unavailable unavailable = [](void*) -> const char* { return nullptr; };
    void* user = nullptr;
};

// When a frame of a source is on screen: its start from the start of the source and how long
// it lasts, in microseconds; duration -1 when the source does not say.
struct FrameTime {
    int64_t start = 0;
    int64_t duration = -1;
};

// Frames of a video file's first video stream. Positions count from 0; the length is the
// number of frames. A frame is width * height pixels, 0x00RRGGBB in the low three bytes (the
// top byte is padding), top row first.
// WrongSize and TooLarge: refused by the size the stream's header gives (in info), before
// anything is decoded.
enum class VideoOpenResult { Ok, NoStream, NoDecoder, WrongSize, TooLarge };
// Ended: the stream holds no further frame at all (a file cut short or a length that
// overstates it); every later fetch would fail too.
enum class VideoFetch { Frame, Failed, Ended };
struct VideoInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t length = 0;
    char error[160] = {};    // why open failed, in the decoding library's words
    bool estimated = false;  // length is a guess from the stream's duration; the stream may hold more or fewer
};
// The frames a caller can take: exactly width x height pixels (0 x 0: any size), and at most
// maxpixels pixels.
struct VideoRequest {
    int32_t width = 0;
    int32_t height = 0;
    int64_t maxpixels = 0;
};
struct VideoFrameSource {
    // NoStream: no decodable video stream; NoDecoder: its decoder cannot be set up.
    VideoOpenResult (*open)(void* user, const char* path, const VideoRequest& request, void** handle, VideoInfo* info) =
        [](void*, const char*, const VideoRequest&, void**, VideoInfo*) { return VideoOpenResult::NoStream; };
    // Fetched in increasing positions from 1; a failed position may be asked again. The frame
    // stays in the source and is read with row.
    VideoFetch (*fetch)(void* handle, int32_t position) = [](void*, int32_t) { return VideoFetch::Ended; };
    // Row y of the frame last fetched, valid until the next call; rows are asked for in
    // increasing order, so a source may convert them as they are asked for.
    const uint32_t* (*row)(void* handle, int32_t y) = [](void*, int32_t) -> const uint32_t* { return nullptr; };
    // The time of the frame last fetched; false when the stream does not say.
    bool (*time)(void* handle, FrameTime* time) = [](void*, FrameTime*) { return false; };
    void (*close)(void* handle) = [](void*) {};
    Unavailable unavailable = [](void*) -> const char* { return nullptr; };
    void* user = nullptr;
};

// Frames of an animated picture (animated WebP, APNG), each composed on the picture's
// canvas as its format says (blending, disposal), none skipped. A frame is width * height
// pixels 0xAARRGGBB, alpha in the top byte, top row first.
enum class AnimationOpen { Ok, NotAnimation, TooLarge };
struct AnimationInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t framecount = 0;
    char error[160] = {};  // why open failed, in the decoding library's words
};
struct AnimationSource {
    // TooLarge (width and height set, nothing decoded or held) when the canvas has more than
    // maxpixels pixels.
    AnimationOpen (*open)(void* user, const char* path, int64_t maxpixels, void** handle, AnimationInfo* info) =
        [](void*, const char*, int64_t, void**, AnimationInfo*) { return AnimationOpen::NotAnimation; };
    // The next frame, rows *stride pixels apart, valid until the next call or close; null
    // when no frame is left or the next cannot be decoded.
    const uint32_t* (*next)(void* handle, size_t* stride) = [](void*, size_t*) -> const uint32_t* { return nullptr; };
    // The time of the frame last returned by next; false when the file does not say.
    bool (*time)(void* handle, FrameTime* time) = [](void*, FrameTime*) { return false; };
    void (*close)(void* handle) = [](void*) {};
    Unavailable unavailable = [](void*) -> const char* { return nullptr; };
    void* user = nullptr;
};

// Long work: a load counts the frames it has read, a save the pages it has written.
enum class WorkKind { Loading, Saving };
struct WorkProgress {
    WorkKind kind = WorkKind::Loading;
    int64_t done = 0;
    int64_t count = 0;       // in all; 0 when not known
    bool estimated = false;  // count is a guess (a video's duration times its rate)
};
// Shows long work as it goes (the converter's progress line, the editor's bar and title).
// step is told after every frame or page; its false cancels the work, which then leaves the
// pages and files as they were before it began. end gets the work as it ended.
struct ProgressService {
    void (*begin)(void* user, const WorkProgress& work) = [](void*, const WorkProgress&) {};
    bool (*step)(void* user, const WorkProgress& work) = [](void*, const WorkProgress&) { return true; };
    void (*end)(void* user, const WorkProgress& work) = [](void*, const WorkProgress&) {};
    void* user = nullptr;
};
// The work under way, for the editor's keys and its display pass.
struct WorkState {
    bool running = false;
    bool cancel = false;  // asked to stop (Esc, the window's close button, a signal)
    WorkProgress progress;
};

// When the editor's timer runs what is due (see commands/pace.h); elapsed milliseconds.
struct DisplayPace {
    int64_t nextframe = 0;  // the cursor's pulse and the title's timing
    int64_t nextstep = 0;   // the next playback step, while stepping
    bool stepping = false;  // playback was on at the last tick
};

// The recovery copy of every page (see commands/recovery.h).
struct RecoveryWriter;  // the thread that writes copies
struct RecoveryClaims;  // copies of editors that no longer run, claimed at start
struct RecoveryState {
    char path[PATH_BUFFER] = {};  // this run's copy; empty: none is kept
    int lockfd = -1;              // the lock on "<path>.lock", held while the editor runs
    uint64_t written = 0;         // PageStore::changes the copy on disk holds
    uint64_t writing = 0;         // ... the snapshot being written holds
    int64_t due = 0;              // elapsed ms before which no snapshot is taken
    bool failing = false;         // the last write failed (and was reported)
    // Set while the pages are not whole (a load that builds them in steps): no snapshot is
    // taken, and the editor ending then writes none.
    bool hold = false;
    RecoveryWriter* writer = nullptr;
    RecoveryClaims* claims = nullptr;
};

struct Lumagrid {
    Settings settings;
    EditorState editor;
    PageStore store;
    DrawingState drawing;
    Palette palette;
    TexelImage image;
    WindowService window;
    DialogService dialogs;
    PictureDecoder picture;
    VideoFrameSource video;
    AnimationSource webp;  // animated (and still) WebP
    AnimationSource apng;  // APNG, and PNG files read as animations
    ProgressService progress;
    WorkState work;
    DisplayPace pace;
    RecoveryState recovery;
    FontService fonts;                // the installed fonts (DMDF fonts need none)
    char fontname[PATH_BUFFER] = {};  // the text command's font; empty: the default
    OutputService output;       // the panel of settings.output
    LiveOutput* live = nullptr;  // its sender, once started
};

}  // namespace lg
