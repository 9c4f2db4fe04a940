/*
 * Maps a path's ending to its readers and load kind through READER_ENDINGS, builds the open
 * dialogs' filters from the same rows, and settles the two undecided kinds by reading the file
 * itself. Lookups take the first matching row, so a longer ending listed earlier wins. Unlisted
 * endings fall back to the decoder, the video source and Picture.
 */
#include "commands/readers.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "formats/byte_reader.h"
#include "formats/dmdf.h"
#include "formats/png.h"

namespace lg {

bool endsWithNoCase(const char* path, const char* ending) {
    // The n >= t check keeps the pointer arithmetic inside path; no dot is required, so "xdmdf"
    // matches "dmdf".
    const size_t n = std::strlen(path), t = std::strlen(ending);
    return n >= t && strcasecmp(path + n - t, ending) == 0;
}

const ReaderEnding* readerEndingFor(const char* path) {
    // The first match wins: "x.apng" also ends in "png", but the apng row comes first.
    for (const ReaderEnding& row : READER_ENDINGS)
        if (endsWithNoCase(path, row.ending)) return &row;
    return nullptr;
}

PictureReader pictureReaderFor(const char* path) {
    const ReaderEnding* row = readerEndingFor(path);
    return row ? row->picture : PictureReader::Decoder;
}

AnimationReader animationReaderFor(const char* path) {
    const ReaderEnding* row = readerEndingFor(path);
    return row ? row->animation : AnimationReader::Video;
}

LoadKind loadKindFor(const char* path) {
    const ReaderEnding* row = readerEndingFor(path);
    return row ? row->kind : LoadKind::Picture;
}

namespace {

// Font and PNG rows appear in both the picture and the animation dialogs, because their kind is
// only decided from the file.
bool inDialog(LoadDialog dialog, LoadKind kind) {
    switch (dialog) {
        case LoadDialog::Txt: return kind == LoadKind::Txt;
        case LoadDialog::Picture:
            return kind == LoadKind::Picture || kind == LoadKind::ByFontCells || kind == LoadKind::ByPngFrames;
        case LoadDialog::Animation:
            return kind == LoadKind::Animation || kind == LoadKind::ByFontCells || kind == LoadKind::ByPngFrames;
    }
    return false;
}

// The patterns behind the filters, kept for the program's life.
struct DialogFilters {
    std::vector<std::string> patterns;
    std::vector<FileFilter> filters;
};

DialogFilters buildFilters(LoadDialog dialog) {
    DialogFilters d;
    std::vector<const char*> labels;
    for (const ReaderEnding& row : READER_ENDINGS) {
        if (!inDialog(dialog, row.kind)) continue;
        // Rows sharing a label join one pattern, so jpg and then jpeg give "*.jpg;*.jpeg".
        const auto at = std::find_if(labels.begin(), labels.end(), [&](const char* l) { return std::strcmp(l, row.label) == 0; });
        const std::string pattern = std::string("*.") + row.ending;
        if (at == labels.end()) {
            labels.push_back(row.label);
            d.patterns.push_back(pattern);
        } else {
            d.patterns[size_t(at - labels.begin())] += ";" + pattern;
        }
    }
    if (dialog != LoadDialog::Txt) d.filters.push_back({"All", "*.*"});
    // The filters are built only after every pattern is in, because push_back may move the strings
    // whose c_str the filters point into.
    for (size_t i = 0; i < labels.size(); ++i) d.filters.push_back({labels[i], d.patterns[i].c_str()});
    return d;
}

}  // namespace

const std::vector<FileFilter>& openDialogFilters(LoadDialog dialog) {
    // The array is static, so the patterns behind each filter's c_str live for the program's life;
    // it is indexed in the enum's order Txt, Picture, Animation.
    static const DialogFilters all[] = {buildFilters(LoadDialog::Txt), buildFilters(LoadDialog::Picture),
                                        buildFilters(LoadDialog::Animation)};
    return all[int(dialog)].filters;
}

std::string endingsOf(std::initializer_list<LoadKind> kinds) {
    std::string text;
    for (const ReaderEnding& row : READER_ENDINGS) {
        if (std::find(kinds.begin(), kinds.end(), row.kind) == kinds.end()) continue;
        if (!text.empty()) text += ", ";
        text += std::string(".") + row.ending;
    }
    return text;
}

LoadKind loadKindOfFile(const char* path, int32_t xres, int32_t yres) {
    const LoadKind kind = loadKindFor(path);
    if (kind == LoadKind::ByPngFrames) {
        ByteReader reader;
        bool animated = false;
        // A PNG that cannot be opened counts as a picture.
        if (openByteReader(reader, path)) {
            animated = pngHoldsAnimation(reader);
            closeByteReader(reader);
        }
        return animated ? LoadKind::Animation : LoadKind::Picture;
    }
    if (kind != LoadKind::ByFontCells) return kind;
    ByteReader reader;
    DmdfHeader header;
    bool full = false;
    if (openByteReader(reader, path)) {
        // Only a readable header whose cell size equals the display's makes an animation: for
        // example, 128x32 cells on a 128x32 display.
        full = readDmdfHeader(reader, header) && header.width == xres && header.height == yres;
        closeByteReader(reader);
    }
    return full ? LoadKind::Animation : LoadKind::Picture;
}

}  // namespace lg
