#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/dialogs.h"
#include "commands/fitting.h"
#include "commands/import.h"
#include "commands/load_report.h"
#include "commands/readers.h"
#include "formats/byte_reader.h"
#include "formats/dmdf.h"
#include "formats/gif.h"
#include "pages/page_store.h"
#include "pages/undo.h"

namespace lg {
namespace {

// What a source made of frame n: the grid holds it; it could not be had and its page repeats
// the page before; or the source has nothing more and the import ends here.
enum class Frame { Ready, RepeatPrevious, Stop };

// The box text for a source that ends after `read` of the `count` frames it said it holds.
std::string endedEarly(const char* path, int32_t read, int32_t count) {
    return std::string(path) + " ends after " + std::to_string(read) + " of its " + std::to_string(count) +
           " frames; the pages read so far are kept";
}

// One page per frame from the current page on, pages appended past the last one; a failed
// append leaves the last page current, so the next frame overwrites it. The page for frame n
// is only moved to once frame n exists, so a source that stops early appends nothing extra.
template <typename Obtain>
void importFrames(Lumagrid& app, DitherMode mode, int32_t count, LuminanceGrid& grid, Obtain obtain) {
    const int32_t start = app.store.currentpage;
    int32_t previous = -1;  // page written for the frame before
    for (int32_t n = 0; n < count; ++n) {
        const Frame frame = obtain(n);
        if (frame == Frame::Stop) break;
        if (n > 0) advancePage(app.store);
        saveUndoSnapshot(app.store);
        uint8_t* page = currentDots(app.store);
        if (frame == Frame::Ready) {
            ditherIntoPage(app.palette, grid, mode, n, page);
        } else if (previous < 0) {
            std::memset(page, 0, app.store.pagesize);
        } else if (previous != app.store.currentpage) {
            std::memcpy(page, app.store.pages[previous].dots, app.store.pagesize);
        }
        previous = app.store.currentpage;
        app.progress.frame(app.progress.user, n + 1, count);
    }
    app.store.currentpage = start;
}

ImportResult importGif(Lumagrid& app, DitherMode mode, FitMode fit, const char* path, LuminanceGrid& grid) {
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
    importFrames(app, mode, int32_t(gif.framecount), grid, [&](int32_t) {
        composeNextFrame(gif, canvas);
        fitImage(fitter, app.palette, canvas, width, grid);
        return Frame::Ready;
    });
    releaseFrameFitter(fitter);
    std::free(canvas);
    releaseGif(gif);
    return ImportResult::Loaded;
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
    importFrames(app, mode, DMDF_GLYPHS, grid, [&](int32_t) {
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
    return ImportResult::Loaded;
}

// Positions 1 to length - 1; the frame at position 0 is never imported. A position that
// fails is asked again for the next page, and its own page repeats the page before. Once
// the stream has ended, every further fetch would fail too: one box, and the import ends
// with the frames it has.
ImportResult importVideo(Lumagrid& app, DitherMode mode, FitMode fit, const char* path, LuminanceGrid& grid) {
    const VideoFrameSource& source = app.video;
    void* handle = nullptr;
    VideoInfo info;
    const VideoOpenResult opened = source.open(source.user, path, &handle, &info);
    if (opened == VideoOpenResult::NoStream) return reportImport(app, ImportResult::NoVideo, path, info.error);
    if (opened == VideoOpenResult::NoDecoder) return reportImport(app, ImportResult::NoVideoDecoder, path, info.error);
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
    const int32_t count = info.length > 1 ? info.length - 1 : 0;
    int32_t position = 1;
    SourceRows rows;
    rows.row = source.row;
    rows.user = handle;
    importFrames(app, mode, count, grid, [&](int32_t n) {
        const VideoFetch fetched = source.fetch(handle, position);
        if (fetched != VideoFetch::Frame) {
            const std::string text = fetched == VideoFetch::Ended
                                         ? endedEarly(path, n, count)
                                         : "Frame " + std::to_string(n + 1) + " of " + path +
                                               " cannot be decoded; its page repeats the one before";
            showError(app, text.c_str(), "UhOh!");
            return fetched == VideoFetch::Ended ? Frame::Stop : Frame::RepeatPrevious;
        }
        position += 1;
        fitRows(fitter, app.palette, rows, grid);
        return Frame::Ready;
    });
    releaseFrameFitter(fitter);
    source.close(handle);
    return ImportResult::Loaded;
}

// An animated WebP or PNG: every frame as its format composes it, the first one included.
ImportResult importAnimated(Lumagrid& app, DitherMode mode, FitMode fit, const AnimationSource& source,
                            const char* path, LuminanceGrid& grid) {
    const int64_t display = int64_t(app.settings.xres) * app.settings.yres;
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
    importFrames(app, mode, count, grid, [&](int32_t n) {
        size_t stride = 0;
        const uint32_t* pixels = source.next(handle, &stride);
        if (!pixels) {
            showError(app, endedEarly(path, n, count).c_str(), "LoadPic");
            return Frame::Stop;
        }
        fitImage(fitter, app.palette, pixels, stride, grid);
        return Frame::Ready;
    });
    releaseFrameFitter(fitter);
    source.close(handle);
    return ImportResult::Loaded;
}

}  // namespace

ImportResult importAnimation(Lumagrid& app, DitherMode mode) {
    return loadIntoGrid(app, openDialogFilters(LoadDialog::Animation), [&](const char* path, FitMode fit, LuminanceGrid& grid) {
        switch (animationReaderFor(path)) {
            case AnimationReader::Gif: return importGif(app, mode, fit, path, grid);
            case AnimationReader::Webp: return importAnimated(app, mode, fit, app.webp, path, grid);
            case AnimationReader::Apng: return importAnimated(app, mode, fit, app.apng, path, grid);
            case AnimationReader::Font: {
                ByteReader reader;
                if (!openByteReader(reader, path)) return cannotOpen(app, path);
                const ImportResult result = importFont(app, mode, path, reader, grid);
                closeByteReader(reader);
                return result;
            }
            case AnimationReader::Video: return importVideo(app, mode, fit, path, grid);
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
