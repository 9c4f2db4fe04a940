// Picture files decoded by gdk-pixbuf: every format its installed loaders read (PNG, JPEG,
// the first frame of a GIF, BMP, ICO, TIFF, TGA, PNM, XPM, ...).
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Pixels come as 0x00BBGGRR; a pixel whose alpha is below 128 counts as transparent and
// comes as 0xFFFFFFFF. probe reads the size from the file's header. load decodes the whole
// picture when it has at most request.maxpixels pixels; a larger JPEG is decoded at 1/2, 1/4
// or 1/8 of its size (the first that fits), any other larger picture is refused undecoded.
// Upright, the orientation a JPEG or TIFF records (EXIF, as cameras write it) is applied as
// the rows are read, without a turned copy.
PictureDecoder pixbufPictureDecoder();

}  // namespace lg
