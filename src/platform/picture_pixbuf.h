// Picture files decoded by gdk-pixbuf: every format its installed loaders read (PNG, JPEG,
// the first frame of a GIF, BMP, ICO, TIFF, TGA, PNM, XPM, ...).
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Pixels come as 0x00BBGGRR; a pixel whose alpha is below 128 counts as transparent and
// comes as 0xFFFFFFFF, like a pixel outside the picture.
PictureDecoder pixbufPictureDecoder();

}  // namespace lg
