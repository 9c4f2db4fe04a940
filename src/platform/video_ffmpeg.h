// Video files read through FFmpeg's libraries: every container and codec they decode (AVI,
// DivX, MP4, MOV, MKV, WebM, animated GIF, ...).
#pragma once

#include "core/lumagrid.h"

namespace lg {

// The source reads the first video stream in file order, skipping cover pictures attached to
// audio files. Its length is the container's frame count where the container records one,
// otherwise open decodes the stream once to count its frames (which costs a second decode). A frame is anything the decoder
// delivers; a packet it rejects, or a frame of another size than the stream's, also takes up
// one position and its fetch fails. Frames are numbered in decoding order, timestamps play no
// part. A recorded count larger than the file has bytes is not believed; the frames are
// counted instead.
//   open: NoStream when the file cannot be read as a local media file or holds no video
//     stream; NoDecoder when no decoder exists for it, its size is unknown, zero or above
//     2^26 pixels, or the decoder cannot be opened. On failure *handle is null.
//   fetch: decodes forward to position and keeps the frame; row then gives its rows as
//     0x00RRGGBB with a padding top byte. A YUV 4:2:0 frame is converted 16 rows at a time
//     as its rows are asked for (exactly as the whole frame would be), anything else whole.
//     The source never goes back: asking again for a position whose fetch failed gives the
//     next frame, so a caller that retries keeps its pages in step with the file. RGB
//     sources come through unchanged; alpha is ignored. Fails at the end of the stream, also
//     when a truncated file ends early.
//   close: releases everything; a null handle is fine.
// Frames above 640 x 480 pixels decode on FFmpeg's frame and slice threads, one per core.
// FFmpeg's log is silenced on open.
VideoFrameSource ffmpegVideoSource();

// APNG files (and plain PNG files, as one frame) through FFmpeg's APNG decoder, which
// composes every frame on the canvas (blending, disposal): every frame from the first, as
// 0xAARRGGBB. The length is counted like a video's. A canvas above maxpixels is refused
// before any frame is decoded.
AnimationSource ffmpegAnimationSource();

}  // namespace lg
