#!/usr/bin/env bash
# Makes the media of the audio, beat-timing and frame-cache stress scenarios in the folder $1 and
# prints the environment that points the program at them (eval its output):
#   data/             a copy of the data folder (HALCYRA_DATA_DIR, else the checkout's data/) whose audio
#                     folder also holds "087Velvet.flac" (a kick at 87 BPM) and "128Calibration.flac"
#                     (a click at 128 BPM, first beat at 0.5 s)
#   calibration.mp4   60 s of picture with the calibration click as its sound (HALCYRA_CALIB_VIDEO)
#   clip.mp4          a 3 s clip for the frame cache (HALCYRA_STRESS_VIDEO)
# Everything is synthesised with sox and ffmpeg; nothing is downloaded.
#   eval "$(bash scripts/stress-media.sh /tmp/media)"
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$1"
DATA="${HALCYRA_DATA_DIR:-$ROOT/data}"
RATE=48000
mkdir -p "$OUT"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One beat: a short falling sine (a kick) at its start, silence after it, exactly $2 samples long.
beat() {
    sox -V1 -q -n -r "$RATE" -c 1 -b 16 "$1" synth 0.06 sine 160-50 fade q 0 0.06 0.05 pad 0 2 trim 0 "$2s"
}
# 128 BPM is 22500 samples a beat at 48 kHz, so the click never drifts from the true beat.
beat "$work/beat128.wav" 22500
sox -q "$work/beat128.wav" "$work/beats128.wav" repeat 127
sox -q "$work/beats128.wav" "$work/calibration.wav" pad 0.5 0
# 87 BPM: 33103 samples a beat (87.001 BPM).
beat "$work/beat87.wav" 33103
sox -q "$work/beat87.wav" "$work/velvet.wav" repeat 86

rm -rf "$OUT/data"
mkdir -p "$OUT/data"
for entry in "$DATA"/*; do
    [ "$(basename "$entry")" = golden ] || cp -r "$entry" "$OUT/data/"
done
sox -q "$work/velvet.wav" "$OUT/data/audio/087Velvet.flac"
sox -q "$work/calibration.wav" "$OUT/data/audio/128Calibration.flac"

ffmpeg -v error -y -f lavfi -i "testsrc2=size=320x180:rate=30:duration=60.5" -i "$work/calibration.wav" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$OUT/calibration.mp4"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=320x180:rate=30:duration=3" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$OUT/clip.mp4"

echo "export HALCYRA_DATA_DIR='$OUT/data'"
echo "export HALCYRA_CALIB_VIDEO='$OUT/calibration.mp4'"
echo "export HALCYRA_STRESS_VIDEO=\"\${HALCYRA_STRESS_VIDEO:-$OUT/clip.mp4}\""
