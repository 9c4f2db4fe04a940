#include "commands/readers.h"

#include <strings.h>

#include <cstring>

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
