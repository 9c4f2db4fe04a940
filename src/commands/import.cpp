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

constexpr FileFilter PICTURE_FILTERS[] = {{"All", "*.*"}, {"PGM", "*.pgm"}, {"DMDF", "*.dmdf"}};
constexpr FileFilter TXT_FILTERS[] = {{"TXT", "*.txt"}};

// A sheet whose header fails still leaves its snapshot: the file was opened by then.
ImportResult loadFontSheet(Lumagrid& app, const char* path, LuminanceGrid& grid) {
    ByteReader reader;
    if (!openByteReader(reader, path)) return cannotOpen(app, path);
    saveUndoSnapshot(app.store);
    const bool ok = readDmdfSheet(app.palette, reader, grid);
    closeByteReader(reader);
    return ok ? ImportResult::Loaded : reportImport(app, ImportResult::NotFont, path);
}

ImportResult loadPgm(Lumagrid& app, const char* path, LuminanceGrid& grid) {
    ByteReader reader;
    if (!openByteReader(reader, path)) return cannotOpen(app, path);
    PgmHeader header;
    if (!readPgmHeader(reader, header)) {
        closeByteReader(reader);
        return reportImport(app, ImportResult::NotPgm, path);
    }
    saveUndoSnapshot(app.store);
    readPgmSamples(reader, grid.values, size_t(grid.xres) * size_t(grid.yres));
    closeByteReader(reader);
    return ImportResult::Loaded;
}

// The decoder's rows one at a time through a buffer of one row.
struct PictureRows {
    const PictureDecoder* decoder;
    const DecodedPicture* picture;
    uint32_t* row;
};

ImportResult loadDecoded(Lumagrid& app, const char* path, FitMode fit, LuminanceGrid& grid) {
    const PictureDecoder& decoder = app.picture;
    PictureRequest request;
    if (fit == FitMode::None) {
        // Refused by the size in its header, before anything is decoded.
        int32_t width = 0, height = 0;
        if (!decoder.probe(decoder.user, path, &width, &height)) return reportImport(app, ImportResult::NotPicture, path);
        if (width != grid.xres || height != grid.yres) return reportImport(app, ImportResult::WrongSize, path);
        request.maxpixels = int64_t(width) * height;
    } else {
        request.upright = true;
        request.maxpixels = FIT_MAX_PIXELS;
    }
    DecodedPicture picture;
    switch (decoder.load(decoder.user, path, request, &picture)) {
        case PictureLoad::Ok: break;
        case PictureLoad::NotPicture: return reportImport(app, ImportResult::NotPicture, path);
        case PictureLoad::TooLarge:
            return reportImport(app, ImportResult::TooLarge, path, tooLargeToFit(picture.width, picture.height).c_str());
    }
    // A decoder that delivers another size than its header said has not read the picture.
    if (picture.width < 1 || picture.height < 1 ||
        (fit == FitMode::None && (picture.width != grid.xres || picture.height != grid.yres))) {
        decoder.release(decoder.user, &picture);
        return reportImport(app, ImportResult::NotPicture, path);
    }
    FrameFitter fitter;
    auto* row = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(picture.width)));
    if (!row || !createFrameFitter(fitter, fit, picture.width, picture.height, grid.xres, grid.yres, PixelAlpha::Marker, true)) {
        std::free(row);
        decoder.release(decoder.user, &picture);
        return reportImport(app, ImportResult::OutOfMemory, path);
    }
    saveUndoSnapshot(app.store);
    PictureRows rows{&decoder, &picture, row};
    SourceRows source;
    source.user = &rows;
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
    }
    return "";
}

ImportResult cannotOpen(Lumagrid& app, const char* path) {
    return reportImport(app, ImportResult::CannotOpen, path, std::strerror(errno));
}

ImportResult reportImport(Lumagrid& app, ImportResult result, const char* path, const char* detail) {
    if (result == ImportResult::Loaded || result == ImportResult::Cancelled || result == ImportResult::Stopped) return result;
    const bool video = result == ImportResult::NoVideo || result == ImportResult::NoVideoDecoder;
    std::string text;
    if (result == ImportResult::WrongSize) {
        text = importResultMessage(result);
    } else {
        text = std::string(path) + " " + importResultMessage(result);
        if (detail && *detail) text += std::string(": ") + detail;
    }
    showError(app, text.c_str(), video ? "UhOh!" : "LoadPic");
    return result;
}

ImportResult importPicture(Lumagrid& app, DitherMode mode) {
    return loadIntoGrid(app, PICTURE_FILTERS, false, [&](const char* path, LoadChoices choices, LuminanceGrid& grid) {
        const FitMode fit = choices.fit;
        ImportResult result = ImportResult::Loaded;
        switch (pictureReaderFor(path)) {
            case PictureReader::FontSheet: result = loadFontSheet(app, path, grid); break;
            case PictureReader::Pgm: result = loadPgm(app, path, grid); break;
            case PictureReader::Decoder: result = loadDecoded(app, path, fit, grid); break;
        }
        if (result == ImportResult::Loaded) ditherIntoPage(app.palette, grid, mode, 0, currentDots(app.store));
        return result;
    });
}

ImportResult importTxtPicture(Lumagrid& app) {
    char path[PATH_BUFFER] = {};
    if (!askOpenPath(app, TXT_FILTERS, path)) return ImportResult::Cancelled;
    ByteReader reader;
    if (!openByteReader(reader, path)) return cannotOpen(app, path);
    readTxtPages(app.store, app.settings.numcolors, reader);
    closeByteReader(reader);
    return ImportResult::Loaded;
}

}  // namespace lg
