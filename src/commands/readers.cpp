#include "commands/readers.h"

#include <strings.h>

#include <cstring>

#include "formats/byte_reader.h"
#include "formats/dmdf.h"
#include "formats/png.h"

namespace lg {

bool endsWithNoCase(const char* path, const char* ending) {
    const size_t n = std::strlen(path), t = std::strlen(ending);
    return n >= t && strcasecmp(path + n - t, ending) == 0;
}

const ReaderEnding* readerEndingFor(const char* path) {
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
