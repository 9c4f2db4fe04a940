#include "commands/export.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "commands/dialog_paths.h"
#include "commands/dialogs.h"
#include "commands/work.h"
#include "core/palette.h"
#include "display/texel_image.h"
#include "formats/dmdf.h"
#include "formats/gif_encoder.h"
#include "formats/output_file.h"
#include "formats/pgm.h"
#include "formats/png.h"
#include "formats/txt.h"

namespace lg {
namespace {

constexpr const char* SAVE_TITLE = "Save";
constexpr const char* TOO_LARGE_TEXT = "DMDF fonts hold at most 255 x 255 dots per glyph";
constexpr const char* GIF_TOO_LARGE_TEXT = "GIF pictures hold at most 65535 x 65535 pixels";

struct KindInfo {
    FileFilter filter;
    const char* extension;
    size_t tail;   // characters the file number goes in front of
    bool onefile;  // the whole range in one file, never numbered
};
constexpr KindInfo KINDS[] = {
    {{"PGM", "*.pgm"}, "pgm", 4, false},     // PgmPreview
    {{"PGM", "*.pgm"}, "pgm", 4, false},     // PgmLinear
    {{"TXT", "*.txt"}, "txt", 0, true},      // TxtPicture
    {{"DMDF", "*.dmdf"}, "dmdf", 5, false},  // FontPerPage
    {{"DMDF", "*.dmdf"}, "dmdf", 5, false},  // FontAllPages
    {{"PNG", "*.png"}, "png", 4, false},     // PngPreview
    {{"GIF", "*.gif"}, "gif", 0, true},      // GifAnimation
    {{"GIF", "*.gif"}, "gif", 0, true},      // GifPreview
};
static_assert(std::size(KINDS) == size_t(ExportKind::GifPreview) + 1, "a row of KINDS for every ExportKind");

const KindInfo& info(ExportKind kind) { return KINDS[int(kind)]; }

bool isFont(ExportKind kind) { return kind == ExportKind::FontPerPage || kind == ExportKind::FontAllPages; }

void cellSize(const Lumagrid& app, ExportKind kind, int32_t& w, int32_t& h) {
    if (kind == ExportKind::FontPerPage) {
        w = app.settings.xres / 19;
        h = app.settings.yres / 5;
    } else {
        w = app.settings.xres;
        h = app.settings.yres;
    }
}

// A value per colour index; indices a page never holds (numcolors and above) take the
// last colour's, so a table covers every byte.
template <typename F>
void tablePerIndex(const Palette& palette, F value, uint32_t (&table)[256]) {
    const uint32_t n = palette.numcolors;
    for (uint32_t i = 0; i < 256; ++i) table[i] = value(i < n ? i : n - 1);
}

// Decimal text of each value (at most three digits), for rows written without printf.
struct DecimalTable {
    char text[256][4];
    uint8_t length[256];
};
void buildDecimals(const uint32_t (&values)[256], DecimalTable& d) {
    for (int i = 0; i < 256; ++i) {
        char buffer[16];
        const int n = std::snprintf(buffer, sizeof buffer, "%u", values[i]);
        std::memcpy(d.text[i], buffer, 4);
        d.length[i] = uint8_t(n);
    }
}
inline char* appendDecimal(const DecimalTable& d, uint8_t index, char* out) {
    std::memcpy(out, d.text[index], 4);
    return out + d.length[index];
}

const uint8_t* pageDots(const PageSource& pages, int32_t page) { return pages.dots(pages.user, page); }

// PGM: header, then one grey value per line, row-major.
void writePgm(const Lumagrid& app, ExportKind kind, const PageSource& pages, int32_t page, OutputFile& out) {
    uint32_t grey[256];
    const Palette& palette = app.palette;
    if (kind == ExportKind::PgmPreview) tablePerIndex(palette, [&](uint32_t i) { return levelLuminance(palette, i); }, grey);
    else tablePerIndex(palette, [&](uint32_t i) { return pgmLinearValue(palette.numcolors, i); }, grey);
    DecimalTable decimals;
    buildDecimals(grey, decimals);

    const int32_t xres = app.settings.xres;
    writeOutput(out, pgmHeader(xres, app.settings.yres));
    std::vector<char> line(size_t(xres) * 4);
    const uint8_t* dots = pageDots(pages, page);
    for (int32_t y = 0; y < app.settings.yres; ++y, dots += xres) {
        char* p = line.data();
        for (int32_t x = 0; x < xres; ++x) {
            p = appendDecimal(decimals, dots[x], p);
            *p++ = '\n';
        }
        writeOutput(out, line.data(), size_t(p - line.data()));
    }
}

// Single-frame font: the 95 cells of the page, placed as a strip band after band.
void writeFontPerPage(const Lumagrid& app, const PageSource& pages, int32_t page, const uint32_t (&level)[256],
                      OutputFile& out) {
    int32_t w, h;
    cellSize(app, ExportKind::FontPerPage, w, h);
    uint8_t header[DMDF_HEADER_SIZE];
    buildDmdfHeader(uint8_t(w), uint8_t(h), header);
    writeOutput(out, header, sizeof header);

    const uint8_t* dots = pageDots(pages, page);
    const int64_t size = int64_t(app.settings.xres) * app.settings.yres;
    std::vector<uint8_t> record(2 + size_t(w) * size_t(h));
    record[0] = uint8_t(w);
    record[1] = 0;
    for (int32_t g = 0; g < DMDF_GLYPHS; ++g) {
        uint8_t* p = record.data() + 2;
        for (int32_t r = 0; r < h; ++r) {
            for (int32_t k = 0; k < w; ++k) {
                // These cell sizes keep every cell inside the page.
                const int64_t dot = dmdfCellDot(app.settings.xres, g, r, k, w, h);
                *p++ = uint8_t(level[dot < size ? dots[dot] : 0]);
            }
        }
        writeOutput(out, record.data(), record.size());
    }
}

// Full-page font: one page per glyph; glyphs past the range are wholly transparent.
void writeFontAllPages(const Lumagrid& app, const PageSource& pages, const ExportFile& file, const uint32_t (&level)[256],
                       OutputFile& out) {
    int32_t w, h;
    cellSize(app, ExportKind::FontAllPages, w, h);
    uint8_t header[DMDF_HEADER_SIZE];
    buildDmdfHeader(uint8_t(w), uint8_t(h), header);
    writeOutput(out, header, sizeof header);

    const size_t cell = size_t(w) * size_t(h);
    std::vector<uint8_t> record(2 + cell);
    record[0] = uint8_t(w);
    record[1] = 0;
    for (int32_t g = 0; g < DMDF_GLYPHS; ++g) {
        const int32_t page = file.firstpage + g;
        if (page <= file.lastpage) {
            const uint8_t* dots = pageDots(pages, page);
            for (size_t i = 0; i < cell; ++i) record[2 + i] = uint8_t(level[dots[i]]);
        } else {
            std::memset(record.data() + 2, DMDF_TRANSPARENT, cell);
        }
        writeOutput(out, record.data(), record.size());
    }
}

void sinkToOutput(void* user, const void* bytes, size_t size) { writeOutput(*static_cast<OutputFile*>(user), bytes, size); }

// The page as the preview shows it without the cursor frame, (4 xres) x (4 yres) texels. The
// texel image is the program's own; the next display pass rebuilds it anyway.
const uint32_t* previewTexels(Lumagrid& app, const PageSource& pages, int32_t page) {
    buildTexelImage(app.image, app.palette, app.editor, pageDots(pages, page));
    return app.image.texels;
}

// PNG: the page's preview texels.
bool writePngPreview(Lumagrid& app, const PageSource& pages, int32_t page, OutputFile& out) {
    const int32_t width = 4 * app.settings.xres;
    return encodePng(previewTexels(app, pages, page), width, 4 * app.settings.yres, size_t(width), sinkToOutput, &out);
}

// Tells the work's progress after page `page` of the range is written; false once cancelled.
bool pageWritten(Lumagrid& app, const PageSource& pages, int32_t page) {
    return workGoesOn(app, int64_t(page) - pages.first + 1);
}

// GIF, one pixel per dot: a frame per page, each level the grey of the PGM preview scale.
bool writeGifAnimation(Lumagrid& app, const PageSource& pages, const ExportFile& file, OutputFile& out) {
    const Palette& palette = app.palette;
    std::vector<uint32_t> greys(palette.numcolors);
    for (uint32_t i = 0; i < palette.numcolors; ++i) greys[i] = levelLuminance(palette, i) * 0x010101u;
    const int32_t xres = app.settings.xres;
    GifEncoder gif;
    bool ok = beginGif(gif, xres, app.settings.yres, greys.data(), int(greys.size()), sinkToOutput, &out);
    for (int32_t page = file.firstpage; ok && page <= file.lastpage; ++page) {
        ok = addGifFrame(gif, pageDots(pages, page), size_t(xres), gifDelay(page - file.firstpage, app.settings.delayms)) &&
             pageWritten(app, pages, page);
    }
    return endGif(gif) && ok;
}

// GIF of the preview, 4 x 4 pixels per dot, under one colour table for every page. Brightness
// percents are whole numbers, so a scheme has at most 101 dot colours; with their pattern
// shades and the two checker colours a preview holds at most 207 colours, and the table is
// exact (were it ever not, buildColorTable draws the rarest colours as their nearest).
bool writeGifPreview(Lumagrid& app, const PageSource& pages, const ExportFile& file, OutputFile& out) {
    const int32_t width = 4 * app.settings.xres, height = 4 * app.settings.yres;
    ColorCounts counts;
    for (int32_t page = file.firstpage; page <= file.lastpage; ++page)
        countColors(previewTexels(app, pages, page), width, height, size_t(width), counts);
    GifColorTable table;
    buildColorTable(counts, table);

    std::vector<uint8_t> indices(size_t(width) * size_t(height));
    GifEncoder gif;
    bool ok = beginGif(gif, width, height, table.colors.data(), int(table.colors.size()), sinkToOutput, &out);
    for (int32_t page = file.firstpage; ok && page <= file.lastpage; ++page) {
        indexPixels(table, previewTexels(app, pages, page), width, height, size_t(width), indices.data());
        ok = addGifFrame(gif, indices.data(), size_t(width), gifDelay(page - file.firstpage, app.settings.delayms)) &&
             pageWritten(app, pages, page);
    }
    return endGif(gif) && ok;
}

bool abandon(OutputFile& out) {
    abandonOutputFile(out);
    return false;
}

// The GIF's sides in pixels fit its 16-bit fields.
bool gifFits(const Lumagrid& app, ExportKind kind) {
    const int64_t scale = kind == ExportKind::GifPreview ? 4 : 1;
    return scale * app.settings.xres <= GIF_MAX_SIDE && scale * app.settings.yres <= GIF_MAX_SIDE;
}

// A source whose pages may fail to be made (null): the writers get a blank page instead and
// the file is given up afterwards.
struct Guarded {
    const PageSource* source;
    size_t pagesize;
    std::vector<uint8_t> blank;
    bool missing = false;
};

// Writes the file beside its target, synced and closed; placeOutputFile puts it in place.
bool writeFile(Lumagrid& app, ExportKind kind, const PageSource& source, const ExportFile& file, OutputFile& out) {
    Guarded guard{&source, size_t(app.settings.xres) * size_t(app.settings.yres), {}};
    const PageSource pages = {source.first, source.last,
                              [](void* user, int32_t page) -> const uint8_t* {
                                  auto* g = static_cast<Guarded*>(user);
                                  if (const uint8_t* dots = pageDots(*g->source, page)) return dots;
                                  g->missing = true;
                                  g->blank.assign(g->pagesize, 0);
                                  return g->blank.data();
                              },
                              &guard};
    if (!beginOutputFile(out, file.path.c_str())) return false;
    uint32_t level[256];
    if (isFont(kind)) {
        tablePerIndex(app.palette, [&](uint32_t i) { return uint32_t(dmdfLevel(app.palette, app.editor.stencilmode, i)); },
                      level);
    }
    switch (kind) {
        case ExportKind::PgmPreview:
        case ExportKind::PgmLinear: writePgm(app, kind, pages, file.firstpage, out); break;
        case ExportKind::TxtPicture:
        {
            std::vector<char> line(size_t(app.settings.xres) + 1);
            for (int32_t page = file.firstpage; page <= file.lastpage; ++page) {
                if (page > file.firstpage) writeOutput(out, "\n", 1);
                writeTxtPage(pageDots(pages, page), app.settings.xres, app.settings.yres, line.data(), out);
                if (!pageWritten(app, pages, page)) return abandon(out);
            }
            break;
        }
        case ExportKind::FontPerPage: writeFontPerPage(app, pages, file.firstpage, level, out); break;
        case ExportKind::FontAllPages: writeFontAllPages(app, pages, file, level, out); break;
        case ExportKind::PngPreview:
            if (!writePngPreview(app, pages, file.firstpage, out)) return abandon(out);
            break;
        case ExportKind::GifAnimation:
            if (!writeGifAnimation(app, pages, file, out)) return abandon(out);
            break;
        case ExportKind::GifPreview:
            if (!writeGifPreview(app, pages, file, out)) return abandon(out);
            break;
    }
    if (guard.missing) return abandon(out);
    return closeOutputFile(out);
}

void abandonAll(std::vector<OutputFile>& outs) {
    for (OutputFile& out : outs) abandonOutputFile(out);
}

// Numbered files replace files of their names only when the user says so: the save dialog
// asked about the chosen name alone, which a numbered save never writes.
bool mayReplaceNumbered(Lumagrid& app, const std::vector<ExportFile>& files, const std::string& chosen) {
    if (files.empty() || (files.size() == 1 && files[0].path == chosen)) return true;
    size_t existing = 0;
    const std::string* first = nullptr;
    for (const ExportFile& file : files) {
        if (!pathExists(file.path.c_str())) continue;
        if (existing++ == 0) first = &file.path;
    }
    if (existing == 0) return true;
    const size_t slash = first->rfind('/');
    const std::string question = replaceQuestion(existing, files.size(), first->substr(slash == std::string::npos ? 0 : slash + 1));
    return app.dialogs.confirmReplace(app.dialogs.user, question.c_str());
}

}  // namespace

uint32_t gifDelay(int64_t k, uint32_t delayms) {
    const auto start = [&](int64_t page) { return (page * int64_t(delayms) + 5) / 10; };
    return uint32_t(start(k + 1) - start(k));
}

std::string replaceQuestion(size_t existing, size_t total, const std::string& firstname) {
    if (total == 1) return firstname + " already exists. Replace it?";
    const std::string of = std::to_string(existing) + " of the " + std::to_string(total) + " files";
    if (existing == 1) return of + " exists: " + firstname + ". Replace it?";
    return of + " exist, the first is " + firstname + ". Replace them?";
}

std::string numberedPath(const std::string& path, int64_t number, size_t tail) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06d", int(number % 1000000));
    const size_t at = path.size() > tail ? path.size() - tail : 0;
    return path.substr(0, at) + digits + path.substr(at);
}

std::vector<ExportFile> planFiles(ExportKind kind, const std::string& path, int32_t first, int32_t last) {
    std::vector<ExportFile> files;
    if (first > last) return files;
    if (info(kind).onefile) {
        files.push_back({path, first, last});
        return files;
    }
    const bool numbered = last > first;
    auto name = [&](int32_t n) { return numbered ? numberedPath(path, n, info(kind).tail) : path; };
    if (kind == ExportKind::FontAllPages) {
        for (int32_t n = 0; int64_t(first) + int64_t(DMDF_GLYPHS) * n <= last; ++n) {
            const int32_t from = first + DMDF_GLYPHS * n;
            const int32_t to = from + (DMDF_GLYPHS - 1) < last ? from + (DMDF_GLYPHS - 1) : last;
            files.push_back({name(first + n), from, to});
        }
        return files;
    }
    for (int32_t page = first; page <= last; ++page) files.push_back({name(page), page, page});
    return files;
}

ExportResult exportActiveRange(Lumagrid& app, ExportKind kind, std::vector<ExportFile>* written) {
    const PageSource store = {app.store.firstactive, app.store.lastactive,
                              [](void* user, int32_t page) -> const uint8_t* {
                                  return static_cast<const PageStore*>(user)->pages[page].dots;
                              },
                              &app.store};
    return exportPages(app, kind, store, written);
}

ExportResult exportPages(Lumagrid& app, ExportKind kind, const PageSource& pages, std::vector<ExportFile>* written) {
    char path[PATH_BUFFER] = {};
    // Numbered files never take the chosen name: the question about them comes once they are
    // named, not from the dialog about a name that is not written.
    const bool numbered = !info(kind).onefile && pages.last > pages.first;
    if (!askSavePath(app, info(kind).filter, info(kind).extension, !numbered, path)) return ExportResult::Cancelled;
    if (pages.first > pages.last) return ExportResult::EmptyRange;
    if (isFont(kind)) {
        int32_t w, h;
        cellSize(app, kind, w, h);
        if (w > DMDF_MAX_CELL || h > DMDF_MAX_CELL) {
            showError(app, TOO_LARGE_TEXT, SAVE_TITLE);
            return ExportResult::TooLarge;
        }
    }
    if ((kind == ExportKind::GifAnimation || kind == ExportKind::GifPreview) && !gifFits(app, kind)) {
        showError(app, GIF_TOO_LARGE_TEXT, SAVE_TITLE);
        return ExportResult::TooLarge;
    }
    // A level without a character of its own would not read back.
    if (kind == ExportKind::TxtPicture && app.settings.numcolors > TXT_LEVELS) {
        const std::string text = "A TXT picture holds at most " + std::to_string(TXT_LEVELS) + " levels; this display has " +
                                 std::to_string(app.settings.numcolors);
        showError(app, text.c_str(), SAVE_TITLE);
        return ExportResult::TooManyLevels;
    }
    const std::vector<ExportFile> files = planFiles(kind, path, pages.first, pages.last);
    if (!mayReplaceNumbered(app, files, path)) return ExportResult::Cancelled;
    // Every file is written beside its target first; only when all are complete do they
    // replace their targets, so a failed or stopped save leaves the files as they were.
    std::vector<OutputFile> outs(files.size());
    {
        WorkScope work(app, WorkKind::Saving, int64_t(pages.last) - pages.first + 1);
        for (size_t i = 0; i < files.size(); ++i) {
            const bool ok = writeFile(app, kind, pages, files[i], outs[i]) && pageWritten(app, pages, files[i].lastpage);
            if (app.work.cancel) {
                abandonAll(outs);
                return ExportResult::Stopped;
            }
            if (!ok) {
                abandonAll(outs);
                showError(app, ("Could not write " + files[i].path).c_str(), SAVE_TITLE);
                return ExportResult::Failed;
            }
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!placeOutputFile(outs[i])) {
            abandonAll(outs);
            showError(app, ("Could not write " + files[i].path).c_str(), SAVE_TITLE);
            return ExportResult::Failed;
        }
        if (written) written->push_back(files[i]);
    }
    return ExportResult::Written;
}

}  // namespace lg
