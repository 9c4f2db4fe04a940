#include "commands/readers.h"

#include <strings.h>

#include <cstring>

#include "formats/byte_reader.h"
#include "formats/dmdf.h"
#include "formats/png.h"

namespace lg {

const ReaderEnding* readerEndingFor(const char* path) {
    const size_t n = std::strlen(path);
    for (const ReaderEnding& row : READER_ENDINGS) {
        const size_t t = std::strlen(row.ending);
        if (n >= t && strcasecmp(path + n - t, row.ending) == 0) return &row;
    }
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

}  // namespace lg

namespace lg {

LoadKind loadKindOfFile(const char* path, int32_t xres, int32_t yres) {
    const LoadKind kind = loadKindFor(path);
    if (kind == LoadKind::ByPngFrames) {
        ByteReader reader;
        bool animated = false;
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
        full = readDmdfHeader(reader, header) && header.width == xres && header.height == yres;
        closeByteReader(reader);
    }
    return full ? LoadKind::Animation : LoadKind::Picture;
}

}  // namespace lg
