// Which reader takes a file, by the ending of its path: one table for the editor's load keys
// and the converter. Endings are compared without regard to case (ANIM.GIF is a GIF) and
// without regard to a dot before them ("xdmdf" is a font).
#pragma once

#include <cstdint>

namespace lg {

// The readers of the picture keys (j k l) ...
enum class PictureReader { FontSheet, Pgm, Decoder };
// ... and of the animation keys (u i o).
// Webp and Apng are the animation sources of those formats (a PNG is read as an APNG of
// one frame when it holds no animation).
enum class AnimationReader { Gif, Font, Video, Webp, Apng };
// What the converter loads a file as when --load does not say. ByFontCells: a DMDF font is
// an animation when its cells have the display's size, else a sheet. ByPngFrames: a PNG is
// an animation when it holds one (an APNG), else a picture.
enum class LoadKind { Picture, Animation, Txt, ByFontCells, ByPngFrames };

struct ReaderEnding {
    const char* ending;
    PictureReader picture;
    AnimationReader animation;
    LoadKind kind;
};

// Endings not listed go to the picture decoder, or to the video source, and load as a
// picture.
constexpr ReaderEnding READER_ENDINGS[] = {
    {"dmdf", PictureReader::FontSheet, AnimationReader::Font, LoadKind::ByFontCells},
    {"pgm", PictureReader::Pgm, AnimationReader::Video, LoadKind::Picture},
    {"txt", PictureReader::Decoder, AnimationReader::Video, LoadKind::Txt},
    {"gif", PictureReader::Decoder, AnimationReader::Gif, LoadKind::Animation},
    {"webp", PictureReader::Decoder, AnimationReader::Webp, LoadKind::Animation},
    {"apng", PictureReader::Decoder, AnimationReader::Apng, LoadKind::Animation},
    {"png", PictureReader::Decoder, AnimationReader::Apng, LoadKind::ByPngFrames},
    {"avi", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"divx", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"mp4", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"m4v", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"mkv", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"mov", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"webm", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"mpg", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"mpeg", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"ogv", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"wmv", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"flv", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
};

// Whether path ends in ending, without regard to case.
bool endsWithNoCase(const char* path, const char* ending);

// The table's row for a path, or null.
const ReaderEnding* readerEndingFor(const char* path);

PictureReader pictureReaderFor(const char* path);
AnimationReader animationReaderFor(const char* path);
LoadKind loadKindFor(const char* path);
// loadKindFor with ByFontCells settled by reading the font's header: Animation when its
// cells are xres x yres, else Picture (also when the header cannot be read: the sheet
// reader then reports why); and ByPngFrames by reading the PNG's chunks: Animation when it
// holds one, else Picture.
LoadKind loadKindOfFile(const char* path, int32_t xres, int32_t yres);

}  // namespace lg
