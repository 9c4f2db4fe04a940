/*
 * Reads a picture, PGM file or DMDF font sheet into a luminance grid, or a TXT picture into pages,
 * and shows a box for each failure through reportImport. Each loader opens its file and refuses it
 * by header or size before anything changes. It takes an undo snapshot of the current page only
 * just before writing. The fitted loaders feed rows on demand to a FrameFitter through a
 * SourceRows callback that fills one row buffer. importPicture picks the loader from the path and
 * dithers a loaded grid into the current page. importTxtPicture parses the whole file before
 * placing any page.
 */
#include "commands/import.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/dialogs.h"
#include "commands/fitting.h"
#include "commands/load_report.h"
#include "commands/readers.h"
#include "formats/byte_reader.h"
#include "formats/dmdf.h"
#include "formats/pgm.h"
#include "formats/txt.h"
#include "pages/page_store.h"
#include "pages/undo.h"

namespace lg {
namespace {

// A sheet whose header fails still leaves its snapshot: the file was opened by then.
ImportResult loadFontSheet(Lumagrid& app, const char* path, LuminanceGrid& grid) {
    ByteReader reader;
    if (!openByteReader(reader, path)) return cannotOpen(app, path);
    saveUndoSnapshot(app.store);
    const bool ok = readDmdfSheet(app.palette, reader, grid);
    closeByteReader(reader);
    // Only Loaded makes importPicture dither the grid into the page. A NotFont sheet shows its box
    // here and leaves the page as it was.
    return ok ? ImportResult::Loaded : reportImport(app, ImportResult::NotFont, path);
}

// The samples of a PGM file of another size, one row at a time as the fitter asks, each a
// grey pixel (samples bounded to 0..255 as the fitter's channels are).
struct PgmRows {
    ByteReader* reader;
    int32_t width;
    // Rows before next have been read. The row callback only reads forward to the asked row, so
    // rows must be asked for in increasing order.
    int32_t next;      // the row the file is at
    int32_t* samples;  // one row
    uint32_t* row;     // ... as pixels
};

// Samples as luminances, as they stand in the file, when the file has the display's size;
// fitted like a picture otherwise.
ImportResult loadPgm(Lumagrid& app, const char* path, FitMode fit, LuminanceGrid& grid) {
    ByteReader reader;
    if (!openByteReader(reader, path)) return cannotOpen(app, path);
    PgmHeader header;
    ImportResult refused = ImportResult::Loaded;
    bool same = false;
    // A matching size sets refused back to Loaded, so that only real refusals reach the box, and
    // same remembers the match. For example, a 128x32 file on a 128x32 display is same. A 256x64
    // file with FitMode::None is WrongSize. With a fit mode, that file is refused only when
    // width*height, taken in 64 bits, exceeds FIT_MAX_PIXELS.
    if (!readPgmHeader(reader, header)) refused = ImportResult::NotPgm;
    else if ((same = header.width == grid.xres && header.height == grid.yres)) refused = ImportResult::Loaded;
    else if (fit == FitMode::None) refused = ImportResult::WrongSize;
    else if (int64_t(header.width) * header.height > FIT_MAX_PIXELS) refused = ImportResult::TooLarge;
    if (refused != ImportResult::Loaded) {
        closeByteReader(reader);
        // Only TooLarge gets a detail, which gives the file's size and the limit.
        return reportImport(app, refused, path,
                            refused == ImportResult::TooLarge ? tooLargeToFit(header.width, header.height).c_str() : nullptr);
    }
    if (same) {
        // Samples go into grid.values as the file holds them, without the 0..255 bounding that the
        // fitted path applies.
        saveUndoSnapshot(app.store);
        readPgmSamples(reader, grid.values, size_t(grid.xres) * size_t(grid.yres));
        closeByteReader(reader);
        return ImportResult::Loaded;
    }
    FrameFitter fitter;
    auto* samples = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(header.width)));
    auto* row = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(header.width)));
    // Any failed allocation or fitter makes ready false. Then no snapshot is taken and the result
    // is OutOfMemory; std::free of a null buffer does nothing.
    const bool ready = samples && row &&
                       createFrameFitter(fitter, fit, header.width, header.height, grid.xres, grid.yres, PixelAlpha::Ignored, false);
    if (ready) {
        saveUndoSnapshot(app.store);
        PgmRows rows{&reader, header.width, 0, samples, row};
        SourceRows source;
        source.user = &rows;
        // A lambda without captures converts to the plain function pointer that SourceRows holds.
        // A first call with y=0 reads row 0 and leaves next at 1. A following call with y=2 reads
        // rows 1 and 2 and returns row 2.
        source.row = [](void* user, int32_t y) -> const uint32_t* {
            auto* r = static_cast<PgmRows*>(user);
            for (; r->next <= y; ++r->next) readPgmSamples(*r->reader, r->samples, size_t(r->width));
            for (int32_t x = 0; x < r->width; ++x) {
                // Example: -5 becomes 0 and 300 becomes 255. 200 times 0x010101 gives 0x00C8C8C8,
                // the same grey in all three channels.
                const int32_t v = r->samples[x] < 0 ? 0 : r->samples[x] > 255 ? 255 : r->samples[x];
                r->row[x] = uint32_t(v) * 0x010101u;
            }
            return r->row;
        };
        fitRows(fitter, app.palette, source, grid);
        releaseFrameFitter(fitter);
    }
    std::free(samples);
    std::free(row);
    closeByteReader(reader);
    // The fitter is released only inside the ready branch, because a failed create has already
    // released itself.
    return ready ? ImportResult::Loaded : reportImport(app, ImportResult::OutOfMemory, path);
}

// The decoder's rows one at a time through a buffer of one row.
struct PictureRows {
    const PictureDecoder* decoder;
    const DecodedPicture* picture;
    uint32_t* row;
};

ImportResult loadDecoded(Lumagrid& app, const char* path, FitMode fit, LuminanceGrid& grid) {
    const PictureDecoder& decoder = app.picture;
    // unavailable returns the reason the decoder cannot be used, or null when it can; the reason
    // becomes the box's detail.
    if (const char* why = decoder.unavailable(decoder.user)) return reportImport(app, ImportResult::NoReader, path, why);
    PictureRequest request;
    // Without fitting, the size in the header decides before decoding. The decode limit is then
    // exactly that many pixels, so a larger delivery cannot be asked for.
    if (fit == FitMode::None) {
        // Refused by the size in its header, before anything is decoded.
        int32_t width = 0, height = 0;
        if (!decoder.probe(decoder.user, path, &width, &height)) return reportImport(app, ImportResult::NotPicture, path);
        if (width != grid.xres || height != grid.yres) return reportImport(app, ImportResult::WrongSize, path);
        request.maxpixels = int64_t(width) * height;
    } else {
        // When fitting, the picture is asked for upright, and its size is limited to what a fitted
        // source may have.
        request.upright = true;
        request.maxpixels = FIT_MAX_PIXELS;
    }
    DecodedPicture picture;
    switch (decoder.load(decoder.user, path, request, &picture)) {
        case PictureLoad::Ok: break;
        case PictureLoad::NotPicture: return reportImport(app, ImportResult::NotPicture, path);
        case PictureLoad::TooLarge:
            // The size in the message is whatever the decoder reported in picture for the refused
            // file.
            return reportImport(app, ImportResult::TooLarge, path, tooLargeToFit(picture.width, picture.height).c_str());
    }
    // A decoder that delivers another size than its header said has not read the picture.
    if (picture.width < 1 || picture.height < 1 ||
        (fit == FitMode::None && (picture.width != grid.xres || picture.height != grid.yres))) {
        // Every return after a successful load releases the picture, on failures as well as at the
        // end.
        decoder.release(decoder.user, &picture);
        return reportImport(app, ImportResult::NotPicture, path);
    }
    FrameFitter fitter;
    auto* row = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(picture.width)));
    // The fitter reads the decoder's rows with BGR channel order and the Marker rule for
    // transparency.
    if (!row || !createFrameFitter(fitter, fit, picture.width, picture.height, grid.xres, grid.yres, PixelAlpha::Marker, true)) {
        std::free(row);
        decoder.release(decoder.user, &picture);
        return reportImport(app, ImportResult::OutOfMemory, path);
    }
    // The snapshot comes only after every allocation has succeeded, so a refused or failed load
    // adds no undo step.
    saveUndoSnapshot(app.store);
    PictureRows rows{&decoder, &picture, row};
    SourceRows source;
    source.user = &rows;
    // Each asked row is decoded into the single buffer, which the fitter uses before asking for
    // the next.
    source.row = [](void* user, int32_t y) -> const uint32_t* {
        auto* r = static_cast<PictureRows*>(user);
        r->decoder->readRow(r->decoder->user, r->picture, y, r->row);
        return r->row;
    };
    fitRows(fitter, app.palette, source, grid);
    releaseFrameFitter(fitter);
    std::free(row);
    decoder.release(decoder.user, &picture);
    return ImportResult::Loaded;
}

}  // namespace

const char* importResultMessage(ImportResult result) {
    switch (result) {
        case ImportResult::Loaded: return "was loaded";
        case ImportResult::Cancelled: return "was not chosen";
        case ImportResult::CannotOpen: return "cannot be opened";
        case ImportResult::NotPicture: return "is not a picture this program can read";
        case ImportResult::NotFont: return "is not a DMDF font (its header is wrong)";
        case ImportResult::NotPgm: return "is not a plain (P2) PGM file";
        case ImportResult::WrongSize:
            return "Resolution does not match the DMD, please change resolution via command line options";
        case ImportResult::OutOfMemory: return "needs more memory than there is";
        case ImportResult::NotGif: return "is not a GIF file";
        case ImportResult::NoImage: return "holds no image that can be decoded";
        case ImportResult::NoVideo: return "cannot be opened as a video";
        case ImportResult::NoVideoDecoder: return "holds a video that cannot be decoded";
        case ImportResult::TooLarge: return "is too large to be fitted to the display";
        case ImportResult::NotAnimation: return "cannot be read as an animation";
        case ImportResult::Stopped: return "was not loaded: the load was stopped";
        case ImportResult::NoReader: return "cannot be read";
        case ImportResult::NotTxt: return "is not a TXT picture of this display";
        case ImportResult::TooManyPages: return "would fill more pages than one load may make (4 GiB of pages)";
    }
    // Reached only by a value outside the enum, which gives no text.
    return "";
}

ImportResult cannotOpen(Lumagrid& app, const char* path) {
    // errno is read here, right after the failed open, and its text becomes the box's detail.
    return reportImport(app, ImportResult::CannotOpen, path, std::strerror(errno));
}

ImportResult reportImport(Lumagrid& app, ImportResult result, const char* path, const char* detail) {
    // These three results show no box: nothing failed, or the user ended the command.
    if (result == ImportResult::Loaded || result == ImportResult::Cancelled || result == ImportResult::Stopped) return result;
    const bool video = result == ImportResult::NoVideo || result == ImportResult::NoVideoDecoder;
    std::string text;
    // WrongSize's text stands alone and ignores both path and detail. Every other result reads
    // "path message: detail", with the detail only when it is non-empty.
    if (result == ImportResult::WrongSize) {
        text = importResultMessage(result);
    } else {
        text = std::string(path) + " " + importResultMessage(result);
        if (detail && *detail) text += std::string(": ") + detail;
    }
    // Video failures get the "UhOh!" title, and every other failure gets "LoadPic".
    showError(app, text.c_str(), video ? "UhOh!" : "LoadPic");
    return result;
}

ImportResult importPicture(Lumagrid& app, DitherMode mode) {
    return loadIntoGrid(app, openDialogFilters(LoadDialog::Picture), false,
                        [&](const char* path, LoadChoices choices, LuminanceGrid& grid) {
        const FitMode fit = choices.fit;
        ImportResult result = ImportResult::Loaded;
        switch (pictureReaderFor(path)) {
            case PictureReader::FontSheet: result = loadFontSheet(app, path, grid); break;
            case PictureReader::Pgm: result = loadPgm(app, path, fit, grid); break;
            case PictureReader::Decoder: result = loadDecoded(app, path, fit, grid); break;
        }
        // The grid is dithered into the current page only on Loaded. A refused file leaves the
        // page as it was.
        if (result == ImportResult::Loaded) ditherIntoPage(app.palette, grid, mode, 0, currentDots(app.store));
        return result;
    });
}

ImportResult importTxtPicture(Lumagrid& app) {
    // The buffer is zero-filled before the dialog writes the chosen path into it.
    char path[PATH_BUFFER] = {};
    if (!askOpenPath(app, openDialogFilters(LoadDialog::Txt), path)) return ImportResult::Cancelled;
    ByteReader reader;
    if (!openByteReader(reader, path)) return cannotOpen(app, path);
    const Settings& s = app.settings;
    // The whole file is parsed against the display's size and colour count, and the reader is
    // closed before any page changes.
    TxtRead read = readTxtPicture(reader, s.xres, s.yres, s.numcolors);
    closeByteReader(reader);
    // Every failure returns here, before placeTxtPages, so a bad file changes no page.
    if (read.result != TxtResult::Ok) {
        if (read.result == TxtResult::OutOfMemory) return reportImport(app, ImportResult::OutOfMemory, path);
        return reportImport(app, ImportResult::NotTxt, path, txtReadMessage(read, s.xres, s.yres, s.numcolors).c_str());
    }
    placeTxtPages(app.store, read.dots, read.pagecount);
    releaseTxtRead(read);
    return ImportResult::Loaded;
}

void placeTxtPages(PageStore& store, const uint8_t* dots, int32_t pagecount) {
    // Example: three pages placed from page 5 write pages 5, 6 and 7. currentpage is then set back
    // to 5.
    const int32_t start = store.currentpage;
    for (int32_t p = 0; p < pagecount; ++p) {
        // A failed append leaves the last page current: the next page of the file overwrites it.
        if (p > 0) advancePage(store);
        // Each page gets its own snapshot before its bytes are copied, so every placed page can be
        // undone on its own.
        saveUndoSnapshot(store);
        // Page p starts p*pagesize bytes into dots, which holds pagecount pages back to back.
        std::memcpy(currentDots(store), dots + size_t(p) * store.pagesize, store.pagesize);
    }
    store.currentpage = start;
}

}  // namespace lg
