#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands/dialogs.h"
#include "commands/fitting.h"
#include "commands/import.h"
#include "commands/load_report.h"
#include "commands/readers.h"
#include "commands/work.h"
#include "core/frame_timing.h"
#include "formats/byte_reader.h"
#include "formats/dmdf.h"
#include "formats/gif.h"
#include "pages/page_store.h"
#include "pages/undo.h"

namespace lg {
namespace {

constexpr size_t PAGE_BYTES = 4096;  // the system's memory page (the least it has)

// What a source made of frame n: the grid holds it; it could not be had and its page repeats
// the page before; or the source has nothing more and the import ends here.
enum class Frame { Ready, RepeatPrevious, Stop };

// The box text for a source that ends after `read` of the `count` frames it said it holds.
std::string endedEarly(const char* path, int32_t read, int32_t count) {
    return std::string(path) + " ends after " + std::to_string(read) + " of its " + std::to_string(count) +
           " frames; the pages read so far are kept";
}

// Fresh memory taken a page of the system at a time costs a fault each, which can cost more
// than decoding the frame that fills it (notably in virtual machines): a block of frames has
// its pages made present with one call instead. Without that call the faults come as ever.
void prefault(void* block, size_t bytes) {
    const auto from = (reinterpret_cast<uintptr_t>(block) + PAGE_BYTES - 1) & ~uintptr_t(PAGE_BYTES - 1);
    const auto to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~uintptr_t(PAGE_BYTES - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

// The pages an import builds aside before they replace any page: each frame's dots once,
// with the number of pages it fills. Frames lie one after another in blocks small enough to
// come from the heap; a block is given back once its frames are placed, so that the pages
// appended then take the same memory.
struct StagedFrame {
    uint8_t* dots;
    int64_t pages;
};
constexpr size_t STAGING_BLOCK_BYTES = size_t(120) << 10;  // below malloc's default mapping threshold
struct StagedPages {
    size_t pagesize = 0;
    size_t perblock = 1;  // frames a block holds
    std::vector<uint8_t*> blocks;
    std::vector<StagedFrame> frames;  // frame i lies in block i / perblock
    explicit StagedPages(size_t size) : pagesize(size), perblock(std::max<size_t>(1, STAGING_BLOCK_BYTES / size)) {}
    ~StagedPages() {
        for (uint8_t* b : blocks) std::free(b);
    }
    StagedPages(const StagedPages&) = delete;
    StagedPages& operator=(const StagedPages&) = delete;

    // Room for another frame of one page, or null without memory or past MAX_IMPORT_BYTES
    // (roomFor(1) tells which). A frame that filled no page gives its room to the next.
    uint8_t* add() {
        if (!roomFor(1)) return nullptr;
        if (!frames.empty() && frames.back().pages == 0) {
            frames.back().pages = 1;
            pagecount += 1;
            return frames.back().dots;
        }
        const size_t slot = frames.size() % perblock;
        try {
            if (slot == 0) {
                // Room first, so that a block once allocated is always held by the list.
                if (blocks.size() == blocks.capacity()) blocks.reserve(2 * blocks.capacity() + 16);
                auto* b = static_cast<uint8_t*>(std::malloc(perblock * pagesize));
                if (!b) return nullptr;
                prefault(b, perblock * pagesize);
                blocks.push_back(b);
            }
            frames.push_back({blocks.back() + slot * pagesize, 1});
            pagecount += 1;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return frames.back().dots;
    }
    // The frame added last fills `count` pages instead of one (0: it is dropped); false (nothing
    // changed) when the pages would pass MAX_IMPORT_BYTES.
    bool setLastPages(int64_t count) {
        if (!roomFor(count - frames.back().pages)) return false;
        pagecount += count - frames.back().pages;
        frames.back().pages = count;
        return true;
    }
    // Whether `more` pages keep all of them within MAX_IMPORT_BYTES.
    bool roomFor(int64_t more) const {
        return more <= std::min<int64_t>(MAX_IMPORT_BYTES / int64_t(pagesize), INT32_MAX) - pagecount;
    }
    int64_t pagecount = 0;  // pages the frames fill
    // Gives back the block of frame i once it is the block's last frame or the last of all.
    void placed(size_t i) {
        if ((i + 1) % perblock != 0 && i + 1 != frames.size()) return;
        std::free(blocks[i / perblock]);
        blocks[i / perblock] = nullptr;
    }
};

// Puts the staged pages in place from page `start` on, as the frames came: each page written
// gets its undo snapshot first, pages past the last are appended, and the start page is
// current again afterwards. False when an append failed for want of memory: the pages placed
// until then stay.
bool placeStagedPages(Lumagrid& app, StagedPages& staged, int32_t start) {
    app.store.currentpage = start;
    bool first = true;
    for (size_t i = 0; i < staged.frames.size(); ++i) {
        const StagedFrame& frame = staged.frames[i];
        for (int64_t k = 0; k < frame.pages; ++k) {
            if (!first) {
                const int32_t page = app.store.currentpage;
                advancePage(app.store);
                if (app.store.currentpage == page) {
                    app.store.currentpage = start;
                    return false;
                }
            }
            first = false;
            saveUndoSnapshot(app.store);
            std::memcpy(currentDots(app.store), frame.dots, staged.pagesize);
        }
        staged.placed(i);
    }
    app.store.currentpage = start;
    return true;
}

// What obtain tells of a frame besides its pixels: when it is on screen, if the source says.
struct FrameClock {
    FrameTime time;
    bool known = false;
};

// Reads `count` frames (count -1: until the source stops, `estimate` of them shown as the
// likely count) through obtain(n, clock) into pages built aside, one per frame or on the
// page beat as `timing` says, then puts them in place. Progress is reported after every
// frame; a cancel drops what was built and changes nothing.
// The frame number handed to the dithering is the frame's first page, counted from the
// start page, so the ordered pattern moves from page to page as one page per frame does.
template <typename Obtain>
ImportResult importFrames(Lumagrid& app, DitherMode mode, Timing timing, int32_t count, int32_t estimate,
                          LuminanceGrid& grid, const char* path, Obtain obtain) {
    // The page current now takes the first frame, even if playback moves on meanwhile.
    const int32_t start = app.store.currentpage;
    StagedPages staged(app.store.pagesize);
    const auto tooMany = [&] { return reportImport(app, ImportResult::TooManyPages, path); };
    const auto noRoom = [&] { return staged.roomFor(1) ? reportImport(app, ImportResult::OutOfMemory, path) : tooMany(); };
    BeatPlacer placer;
    int64_t lastduration = -1;
    int32_t framesread = 0;
    {
        WorkScope work(app, WorkKind::Loading, count >= 0 ? count : estimate, count < 0 && estimate > 0);
        for (int32_t n = 0; count < 0 || n < count; ++n) {
            if (!workGoesOn(app, n)) return ImportResult::Stopped;
            FrameClock clock;
            const Frame frame = obtain(n, clock);
            if (frame == Frame::Stop) break;
            framesread = n + 1;
            if (timing == Timing::Source) {
                // A frame that cannot be had leaves the one before on screen.
                if (frame != Frame::Ready) continue;
                if (!clock.known) {
                    const int64_t gap = placer.lastgap >= 0 ? placer.lastgap : PAGE_BEAT_US;
                    clock.time.start = placer.started ? placer.laststart + gap : 0;
                }
                const int64_t before = placeFrame(placer, clock.time.start);
                if (!staged.frames.empty() && !staged.setLastPages(before)) return tooMany();
                lastduration = clock.known ? clock.time.duration : -1;
                uint8_t* page = staged.add();
                if (!page) return noRoom();
                ditherIntoPage(app.palette, grid, mode, int32_t(placer.beat), page);
                continue;
            }
            if (frame == Frame::Ready || staged.frames.empty()) {
                uint8_t* page = staged.add();
                if (!page) return noRoom();
                if (frame == Frame::Ready) ditherIntoPage(app.palette, grid, mode, int32_t(staged.pagecount - 1), page);
                else std::memset(page, 0, staged.pagesize);
            } else {
                if (!staged.setLastPages(staged.frames.back().pages + 1)) return tooMany();
            }
        }
        if (timing == Timing::Source && !staged.frames.empty() && !staged.setLastPages(placeLastFrame(placer, lastduration)))
            return tooMany();
        if (!workGoesOn(app, framesread)) return ImportResult::Stopped;
    }
    if (!placeStagedPages(app, staged, start)) return reportImport(app, ImportResult::OutOfMemory, path);
    return ImportResult::Loaded;
}

ImportResult importGif(Lumagrid& app, DitherMode mode, LoadChoices choices, const char* path, LuminanceGrid& grid) {
    const FitMode fit = choices.fit;
    GifAnimation gif;
    const GifScreen display{uint32_t(app.settings.xres), uint32_t(app.settings.yres)};
    const GifResult read = readGif(path, gif, fit == FitMode::None ? &display : nullptr);
    if (read != GifResult::Ok) {
        const std::string why = read == GifResult::CannotOpen ? std::strerror(errno) : "";
        releaseGif(gif);
        switch (read) {
            case GifResult::CannotOpen: return reportImport(app, ImportResult::CannotOpen, path, why.c_str());
            case GifResult::NotGif: return reportImport(app, ImportResult::NotGif, path);
            case GifResult::OtherScreen: return reportImport(app, ImportResult::WrongSize, path);
            case GifResult::OutOfMemory: return reportImport(app, ImportResult::OutOfMemory, path);
            case GifResult::NoDecodableImage: return reportImport(app, ImportResult::NoImage, path);
            default:
                return reportImport(app, ImportResult::NoImage, path, (std::string("the file ") + gifResultMessage(read)).c_str());
        }
    }
    // Frames are composed at the GIF's own screen size, then fitted: the canvas is refused
    // rather than allocated when the screen is beyond what a fit may hold.
    const uint32_t width = gif.screenwidth, height = gif.screenheight;
    if (width == 0 || height == 0 || uint64_t(width) * height > uint64_t(FIT_MAX_PIXELS)) {
        releaseGif(gif);
        if (width == 0 || height == 0)
            return reportImport(app, ImportResult::NoImage, path, "its logical screen has no pixels");
        return reportImport(app, ImportResult::TooLarge, path, tooLargeToFit(width, height).c_str());
    }
    // The canvas starts black; each frame is drawn over what the frames before it left.
    auto* canvas = static_cast<uint32_t*>(std::calloc(size_t(width) * height, sizeof(uint32_t)));
    FrameFitter fitter;
    if (!canvas || !createFrameFitter(fitter, fit, int32_t(width), int32_t(height), app.settings.xres,
                                      app.settings.yres, PixelAlpha::Marker, false)) {
        std::free(canvas);
        releaseGif(gif);
        return reportImport(app, ImportResult::OutOfMemory, path);
    }
    int64_t start = 0;  // of the next frame, in microseconds
    const ImportResult result = importFrames(app, mode, choices.timing, int32_t(gif.framecount), 0, grid, path,
                                             [&](int32_t n, FrameClock& clock) {
        const int64_t lasts = int64_t(gifFrameMs(gif.frames[n])) * 1000;
        clock = FrameClock{{start, lasts}, true};
        start += lasts;
        composeNextFrame(gif, canvas);
        fitImage(fitter, app.palette, canvas, width, grid);
        return Frame::Ready;
    });
    releaseFrameFitter(fitter);
    std::free(canvas);
    releaseGif(gif);
    return result;
}

// A full-page font: one glyph per page, every record as wide as the display. A record of
// another width (never written by the exports) is read with its own width, so the next
// record is found right; its rows are placed left-aligned and clipped, and the dots it does
// not cover get luminance 0.
ImportResult importFont(Lumagrid& app, DitherMode mode, const char* path, ByteReader& reader, LuminanceGrid& grid) {
    DmdfHeader header;
    if (!readDmdfHeader(reader, header)) return reportImport(app, ImportResult::NotFont, path);
    if (header.width != app.settings.xres || header.height != app.settings.yres)
        return reportImport(app, ImportResult::WrongSize, path);
    // Both sides are at most DMDF_MAX_CELL here, so is every record's own width.
    auto* levels = static_cast<uint8_t*>(std::malloc(size_t(DMDF_MAX_CELL) * DMDF_MAX_CELL));
    if (!levels) return reportImport(app, ImportResult::OutOfMemory, path);
    const int32_t xres = app.settings.xres;
    const int32_t yres = app.settings.yres;
    const ImportResult result = importFrames(app, mode, Timing::Frames, DMDF_GLYPHS, 0, grid, path, [&](int32_t, FrameClock&) {
        const int32_t width = readDmdfGlyphWidth(reader);
        readDmdfLevels(reader, levels, size_t(width) * size_t(yres));
        const int32_t kept = width < xres ? width : xres;
        for (int32_t r = 0; r < yres; ++r) {
            int32_t* row = grid.values + size_t(r) * size_t(xres);
            const uint8_t* from = levels + size_t(r) * size_t(width);
            for (int32_t k = 0; k < kept; ++k) row[k] = dmdfLevelLuminance(app.palette, from[k]);
            for (int32_t k = kept; k < xres; ++k) row[k] = 0;
        }
        return Frame::Ready;
    });
    std::free(levels);
    return result;
}

// One page per frame: positions 1 to length - 1, the frame at position 0 is never imported.
// On the page beat: every frame from position 0, each on screen from its own time. A
// position that fails is asked again for the next frame, and its page repeats the page
// before (on the beat the frame before stays on screen). Once the stream has ended, every
// further fetch would fail too: one box, and the import ends with the frames it has. A
// length guessed from the duration is no promise: the import reads until the stream ends.
ImportResult importVideo(Lumagrid& app, DitherMode mode, LoadChoices choices, const char* path, LuminanceGrid& grid) {
    const FitMode fit = choices.fit;
    const VideoFrameSource& source = app.video;
    if (const char* why = source.unavailable(source.user)) return reportImport(app, ImportResult::NoReader, path, why);
    void* handle = nullptr;
    VideoInfo info;
    VideoRequest request{0, 0, FIT_MAX_PIXELS};
    if (fit == FitMode::None) request = VideoRequest{app.settings.xres, app.settings.yres, FIT_MAX_PIXELS};
    const VideoOpenResult opened = source.open(source.user, path, request, &handle, &info);
    switch (opened) {
        case VideoOpenResult::Ok: break;
        case VideoOpenResult::NoStream: return reportImport(app, ImportResult::NoVideo, path, info.error);
        case VideoOpenResult::NoDecoder: return reportImport(app, ImportResult::NoVideoDecoder, path, info.error);
        case VideoOpenResult::WrongSize: return reportImport(app, ImportResult::WrongSize, path);
        case VideoOpenResult::TooLarge:
            return reportImport(app, ImportResult::TooLarge, path, tooLargeToFit(info.width, info.height).c_str());
    }
    // A source that does not check the request itself is held to it here.
    ImportResult refused = ImportResult::Loaded;
    if (fit == FitMode::None && (info.width != app.settings.xres || info.height != app.settings.yres)) {
        refused = ImportResult::WrongSize;
    } else if (int64_t(info.width) * info.height > FIT_MAX_PIXELS) {
        refused = ImportResult::TooLarge;
    }
    FrameFitter fitter;
    if (refused == ImportResult::Loaded && !createFrameFitter(fitter, fit, info.width, info.height, app.settings.xres,
                                                              app.settings.yres, PixelAlpha::Ignored, false)) {
        refused = ImportResult::OutOfMemory;
    }
    if (refused != ImportResult::Loaded) {
        source.close(handle);
        return reportImport(app, refused, path, refused == ImportResult::TooLarge ? tooLargeToFit(info.width, info.height).c_str() : nullptr);
    }
    const bool beat = choices.timing == Timing::Source;
    const int32_t first = beat ? 0 : 1;
    const int32_t frames = info.length > first ? info.length - first : 0;
    const int32_t count = info.estimated ? -1 : frames;
    int32_t position = first;
    SourceRows rows;
    rows.row = source.row;
    rows.user = handle;
    const ImportResult result = importFrames(app, mode, choices.timing, count, frames, grid, path, [&](int32_t n, FrameClock& clock) {
        const VideoFetch fetched = source.fetch(handle, position);
        if (fetched == VideoFetch::Ended && count < 0) return Frame::Stop;
        if (fetched != VideoFetch::Frame) {
            const std::string text = fetched == VideoFetch::Ended
                                         ? endedEarly(path, n, count)
                                         : "Frame " + std::to_string(n + 1) + " of " + path +
                                               " cannot be decoded; its page repeats the one before";
            showError(app, text.c_str(), "UhOh!");
            return fetched == VideoFetch::Ended ? Frame::Stop : Frame::RepeatPrevious;
        }
        position += 1;
        clock.known = source.time(handle, &clock.time);
        fitRows(fitter, app.palette, rows, grid);
        return Frame::Ready;
    });
    releaseFrameFitter(fitter);
    source.close(handle);
    return result;
}

// An animated WebP or PNG: every frame as its format composes it, the first one included.
ImportResult importAnimated(Lumagrid& app, DitherMode mode, LoadChoices choices, const AnimationSource& source,
                            const char* path, LuminanceGrid& grid) {
    const FitMode fit = choices.fit;
    const int64_t display = int64_t(app.settings.xres) * app.settings.yres;
    if (const char* why = source.unavailable(source.user)) return reportImport(app, ImportResult::NoReader, path, why);
    void* handle = nullptr;
    AnimationInfo info;
    switch (source.open(source.user, path, fit == FitMode::None ? display : FIT_MAX_PIXELS, &handle, &info)) {
        case AnimationOpen::Ok: break;
        case AnimationOpen::NotAnimation: return reportImport(app, ImportResult::NotAnimation, path, info.error);
        case AnimationOpen::TooLarge:
            if (fit == FitMode::None) return reportImport(app, ImportResult::WrongSize, path);
            return reportImport(app, ImportResult::TooLarge, path, tooLargeToFit(info.width, info.height).c_str());
    }
    FrameFitter fitter;
    ImportResult refused = ImportResult::Loaded;
    if (fit == FitMode::None && (info.width != app.settings.xres || info.height != app.settings.yres)) {
        refused = ImportResult::WrongSize;
    } else if (!createFrameFitter(fitter, fit, info.width, info.height, app.settings.xres, app.settings.yres,
                                  PixelAlpha::Alpha, false)) {
        refused = ImportResult::OutOfMemory;
    }
    if (refused != ImportResult::Loaded) {
        source.close(handle);
        return reportImport(app, refused, path);
    }
    const int32_t count = info.framecount;
    const ImportResult result = importFrames(app, mode, choices.timing, count, 0, grid, path, [&](int32_t n, FrameClock& clock) {
        size_t stride = 0;
        const uint32_t* pixels = source.next(handle, &stride);
        if (!pixels) {
            showError(app, endedEarly(path, n, count).c_str(), "LoadPic");
            return Frame::Stop;
        }
        clock.known = source.time(handle, &clock.time);
        fitImage(fitter, app.palette, pixels, stride, grid);
        return Frame::Ready;
    });
    releaseFrameFitter(fitter);
    source.close(handle);
    return result;
}

}  // namespace

ImportResult importAnimation(Lumagrid& app, DitherMode mode) {
    return loadIntoGrid(app, openDialogFilters(LoadDialog::Animation), true,
                        [&](const char* path, LoadChoices choices, LuminanceGrid& grid) {
        switch (animationReaderFor(path)) {
            case AnimationReader::Gif: return importGif(app, mode, choices, path, grid);
            case AnimationReader::Webp: return importAnimated(app, mode, choices, app.webp, path, grid);
            case AnimationReader::Apng: return importAnimated(app, mode, choices, app.apng, path, grid);
            case AnimationReader::Font: {
                ByteReader reader;
                if (!openByteReader(reader, path)) return cannotOpen(app, path);
                const ImportResult result = importFont(app, mode, path, reader, grid);
                closeByteReader(reader);
                return result;
            }
            case AnimationReader::Video: return importVideo(app, mode, choices, path, grid);
        }
        return ImportResult::Loaded;
    });
}

ImportResult importFontAnimation(Lumagrid& app, DitherMode mode, ByteReader& reader) {
    LuminanceGrid grid;
    if (!createLuminanceGrid(grid, app.settings.xres, app.settings.yres)) return ImportResult::OutOfMemory;
    const ImportResult result = importFont(app, mode, "font", reader, grid);
    releaseLuminanceGrid(grid);
    return result;
}

}  // namespace lg
