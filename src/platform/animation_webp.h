// WebP files, animated or still, through libwebp's demuxer and animation decoder.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Every frame composed on the canvas as the file says (blending, disposal, the background
// left transparent), as 0xAARRGGBB. The canvas size is read from the file's header and a
// canvas above maxpixels is refused before anything is decoded. A frame that cannot be
// decoded ends the animation there.
AnimationSource webpAnimationSource();

}  // namespace lg
