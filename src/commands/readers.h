// Which reader takes a file, by the ending of its path: one table for the editor's load keys
// and the converter. Endings are compared without regard to case (ANIM.GIF is a GIF) and
// without regard to a dot before them ("xdmdf" is a font).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/lumagrid.h"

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
    const char* label;     // its filter in the open dialogs (rows of one label share a filter)
    const char* mimetype;  // what the desktop entry offers to open (packaging/ reads it here)
    PictureReader picture;
    AnimationReader animation;
    LoadKind kind;
};

// The first row whose ending a path has counts ("apng" comes before "png"). Endings not
// listed go to the picture decoder, or to the video source, and load as a picture, as the
// rows of the decoder's pictures do; those rows are here for the dialogs and the desktop.
// One row a line, in this form: the packaging reads the MIME types from these lines.
constexpr ReaderEnding READER_ENDINGS[] = {
    {"txt", "TXT", "text/plain", PictureReader::Decoder, AnimationReader::Video, LoadKind::Txt},
    {"pgm", "PGM", "image/x-portable-graymap", PictureReader::Pgm, AnimationReader::Video, LoadKind::Picture},
    {"dmdf", "DMDF", "application/x-font-dmdf", PictureReader::FontSheet, AnimationReader::Font, LoadKind::ByFontCells},
    {"gif", "GIF", "image/gif", PictureReader::Decoder, AnimationReader::Gif, LoadKind::Animation},
    {"webp", "WebP", "image/webp", PictureReader::Decoder, AnimationReader::Webp, LoadKind::Animation},
    {"apng", "APNG", "image/apng", PictureReader::Decoder, AnimationReader::Apng, LoadKind::Animation},
    {"png", "PNG", "image/png", PictureReader::Decoder, AnimationReader::Apng, LoadKind::ByPngFrames},
    {"jpg", "JPEG", "image/jpeg", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"jpeg", "JPEG", "image/jpeg", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"bmp", "BMP", "image/bmp", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"tif", "TIFF", "image/tiff", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"tiff", "TIFF", "image/tiff", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"tga", "TGA", "image/x-tga", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"ico", "ICO", "image/vnd.microsoft.icon", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"icns", "ICNS", "image/x-icns", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"xbm", "XBM", "image/x-xbitmap", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"xpm", "XPM", "image/x-xpixmap", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"pnm", "PNM", "image/x-portable-anymap", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"pbm", "PBM", "image/x-portable-bitmap", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"ppm", "PPM", "image/x-portable-pixmap", PictureReader::Decoder, AnimationReader::Video, LoadKind::Picture},
    {"avi", "AVI", "video/x-msvideo", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"divx", "DIVX", "video/x-msvideo", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"mp4", "MP4", "video/mp4", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"m4v", "M4V", "video/mp4", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"mkv", "MKV", "video/x-matroska", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"mov", "MOV", "video/quicktime", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"webm", "WebM", "video/webm", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"mpg", "MPEG", "video/mpeg", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"mpeg", "MPEG", "video/mpeg", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"ogv", "OGV", "video/ogg", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"wmv", "WMV", "video/x-ms-wmv", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
    {"flv", "FLV", "video/x-flv", PictureReader::Decoder, AnimationReader::Video, LoadKind::Animation},
};

// The open dialogs of the load commands: h, j k l and u i o.
enum class LoadDialog { Txt, Picture, Animation };

// A dialog's filters from the table: ("All", "*.*") first (not for TXT), then one per label
// of the rows the dialog's command reads ("*.jpg;*.jpeg" for JPEG), in the table's order:
// TXT pictures; still pictures, PGM and DMDF; animations, videos, PNG and DMDF.
const std::vector<FileFilter>& openDialogFilters(LoadDialog dialog);

// The endings of the rows of these kinds, in the table's order: ".gif, .webp, ...".
std::string endingsOf(std::initializer_list<LoadKind> kinds);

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
