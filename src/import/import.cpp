/*
 * Loads a picture into the current page through a luminance grid, or pages from a text file.
 * importPicture asks for a path, creates a grid and picks a loader by the path's ending: a DMDF
 * font sheet, a PGM, or otherwise the app's picture decoder callbacks. Each loader saves an undo
 * snapshot only after its file has been opened, then fills the grid. Only a Loaded result dithers
 * the grid into the page.
 */
#include "import/import.h"

#include "formats/byte_reader.h"
#include "formats/dmdf.h"
#include "formats/pgm.h"
#include "formats/txt.h"
#include "import/load_command.h"
#include "pages/page_store.h"
#include "pages/undo.h"

namespace lg {
namespace {

// The count passed with each array to askOpenPath must equal its length: 3 here, 1 for TXT.
constexpr FileFilter PICTURE_FILTERS[] = {{"All", "*.*"}, {"PGM", "*.pgm"}, {"DMDF", "*.dmdf"}};
constexpr FileFilter TXT_FILTERS[] = {{"TXT", "*.txt"}};

// A sheet whose header fails still leaves its snapshot: the file was opened by then.
ImportResult loadFontSheet(Lumagrid& app, const char* path, LuminanceGrid& grid) {
    ByteReader reader;
    if (!openByteReader(reader, path)) return ImportResult::CannotOpen;
    saveUndoSnapshot(app);
    const bool ok = readDmdfSheet(app, reader, grid);
    closeByteReader(reader);
    return ok ? ImportResult::Loaded : ImportResult::NotFont;
}

ImportResult loadPgm(Lumagrid& app, const char* path, LuminanceGrid& grid) {
    ByteReader reader;
    if (!openByteReader(reader, path)) return ImportResult::CannotOpen;
    PgmHeader header;
    if (!readPgmHeader(reader, header)) {
        closeByteReader(reader);
        return ImportResult::NotPgm;
    }
    // Taken after the header check, so a file that is not PGM leaves the undo history as it was.
    saveUndoSnapshot(app);
    readPgmSamples(reader, grid.values, size_t(grid.xres) * size_t(grid.yres));
    closeByteReader(reader);
    return ImportResult::Loaded;
}

ImportResult loadDecoded(Lumagrid& app, const char* path, LuminanceGrid& grid) {
    const PictureDecoder& decoder = app.picture;
    DecodedPicture picture;
    if (!decoder.load || !decoder.load(decoder.user, path, &picture)) return ImportResult::NotPicture;
    if (picture.width != grid.xres || picture.height != grid.yres) {
        // The decoded picture is released on this path too, and no snapshot is saved for a picture
        // of the wrong size.
        decoder.release(decoder.user, &picture);
        showWrongSize(app);
        return ImportResult::WrongSize;
    }
    saveUndoSnapshot(app);
    int32_t* out = grid.values;
    for (int32_t y = 0; y < grid.yres; ++y) {
        // One value per grid cell in row-major order, x fastest, so a 2 x 2 grid is filled as
        // (0,0), (1,0), (0,1), (1,1).
        for (int32_t x = 0; x < grid.xres; ++x) *out++ = luminanceBgr(app, decoder.pixel(decoder.user, &picture, x, y));
    }
    decoder.release(decoder.user, &picture);
    return ImportResult::Loaded;
}

}  // namespace

ImportResult importPicture(Lumagrid& app, DitherMode mode) {
    char path[PATH_BUFFER] = {};
    if (!askOpenPath(app, PICTURE_FILTERS, 3, path)) return ImportResult::Cancelled;
    LuminanceGrid grid;
    if (!createLuminanceGrid(app, grid)) return ImportResult::OutOfMemory;
    ImportResult result;
    if (pathEndsWith(path, "dmdf")) result = loadFontSheet(app, path, grid);
    else if (pathEndsWith(path, "pgm")) result = loadPgm(app, path, grid);
    else result = loadDecoded(app, path, grid);
    if (result == ImportResult::Loaded) ditherIntoPage(app, grid, mode, 0, currentDots(app));
    // Released on every path once created, whether or not anything was loaded.
    releaseLuminanceGrid(grid);
    return result;
}

ImportResult importTxtPicture(Lumagrid& app) {
    char path[PATH_BUFFER] = {};
    if (!askOpenPath(app, TXT_FILTERS, 1, path)) return ImportResult::Cancelled;
    ByteReader reader;
    if (!openByteReader(reader, path)) return ImportResult::CannotOpen;
    readTxtPages(app, reader);
    closeByteReader(reader);
    return ImportResult::Loaded;
}

}  // namespace lg
