# What the video benchmark scripts share, sourced by them after bench/bench_common.sh: the
# test clips and the ffmpeg tool's decode.

# name, file, encoder arguments: 1,000 frames of 128 x 32 each. The MP4 and AVI record their
# frame count; MKV and WebM do not (our source reads those to their end, guessing the count).
clips=(
  "H.264 MP4|h264.mp4|-c:v libx264 -pix_fmt yuv420p -bf 3 -crf 20"
  "MPEG-4 AVI|divx.avi|-c:v mpeg4 -vtag DX50 -bf 2 -q:v 3"
  "H.264 MKV|h264.mkv|-c:v libx264 -pix_fmt yuv420p -bf 3 -crf 20"
  "VP9 WebM|vp9.webm|-c:v libvpx-vp9 -b:v 500k -cpu-used 8 -row-mt 0"
  "FFV1 MKV|ffv1.mkv|-c:v ffv1 -pix_fmt bgr0"
)

# Makes clip $2 with encoder arguments $3 in $work.
make_clip() {
  # shellcheck disable=SC2086
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=128x32:rate=25 \
    -frames:v 1000 $3 "$work/$2"
}

# The ffmpeg tool's own decode of the file CLIP to raw BGR, the bound for ours.
ffmpeg_decode=(ffmpeg -nostdin -loglevel error -i CLIP -f rawvideo -pix_fmt bgr24 -y /dev/null)
