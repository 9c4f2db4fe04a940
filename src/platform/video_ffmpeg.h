// Video files read through FFmpeg's libraries: every container and codec they decode (AVI,
// DivX, MP4, MOV, MKV, WebM, animated GIF, ...).
#pragma once

#include "core/lumagrid.h"

namespace lg {

// The source reads the first video stream in file order, skipping cover pictures attached to
// audio files. Nothing is decoded to learn its length: it is the container's frame count where
// the container records one, otherwise a guess from the duration and the frame rate
// (VideoInfo::estimated; Matroska and WebM keep no count), and a recorded count larger than
// the file has bytes is not believed either. A frame is anything the decoder delivers; a
// packet it rejects, or a frame of another size than the stream's, also takes up one
// position and its fetch fails. Frames are numbered in output order; time gives each one's
// timestamp (variable frame rates included) and its packet's duration.
//   open: WrongSize or TooLarge when the size the stream's header gives is not the request's
//     or has more pixels than it allows, checked before anything is decoded; NoStream when the
//     file cannot be read as a local media file or holds no video stream; NoDecoder when no
//     decoder exists for it, its size is unknown, zero or above 2^26 pixels, or the decoder
//     cannot be opened. On failure *handle is null.
//   fetch: decodes forward to position and keeps the frame; row then gives its rows as
//     0x00RRGGBB with a padding top byte. A YUV 4:2:0 frame is converted 16 rows at a time
//     as its rows are asked for (exactly as the whole frame would be), anything else whole.
//     The source never goes back: asking again for a position whose fetch failed gives the
//     next frame, so a caller that retries keeps its pages in step with the file. RGB
//     sources come through unchanged; alpha is ignored. Fails at the end of the stream, also
//     when a truncated file ends early.
//   close: releases everything; a null handle is fine.
// Frames above 640 x 480 pixels decode on FFmpeg's frame and slice threads, one per core
// (LUMAGRID_THREADS), but never more than keep the decoder's frames within 320 MiB: one
// thread at the 8192 x 4096 limit of a fitted source. FFmpeg's log is silenced on open.
VideoFrameSource ffmpegVideoSource();

// APNG files (and plain PNG files, as one frame) through FFmpeg's APNG decoder, which
// composes every frame on the canvas (blending, disposal): every frame from the first, as
// 0xAARRGGBB. The length is counted on a second decoder (APNG files keep no count FFmpeg
// reads). A canvas above maxpixels is refused before any frame is decoded.
AnimationSource ffmpegAnimationSource();

}  // namespace lg
