#!/usr/bin/env bash
# The stress pass of CI: runs the real program in stress mode, one launch per group of scenarios, each
# under a time limit, in a fresh app-data folder. A launch fails on any "[stress] FAIL " line, on a
# missing "[stress] done", on a non-zero exit or on running out of time. The work folders' pictures
# (golden mismatches and the like) are kept in $HALCYRA_STRESS_KEEP (default: build/stress).
# The golden check is not among the groups: ui.StressModeTest runs it in full (a few minutes) through
# this script, on a copy of the data folder with broken programs. Every other scenario runs, the long ones shortened:
# a few cycles, and 5 s of listening where "bpm" and "beattiming" listen 20-30 s (HALCYRA_STRESS_SECONDS),
# which still catches a tracker that never finds the tempo.
# The clips of "videoformats" are made here with ffmpeg (never downloaded) unless HALCYRA_TEST_VIDEOS
# names a folder of them.
# Expects what scripts/test.sh sets up: a built program, a display and the data folder.
#   scripts/stress.sh                      the chosen fast groups
#   scripts/stress.sh "churn,swap" 120     one group of your own with its time limit in seconds
# A group "a,b>c" is two launches in a row on one app-data folder ("a,b", then "c", each with the whole
# time limit), for checks across a restart: the first ends by closing its window from a scenario, so it
# writes no "[stress] done".
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

PROGRAM="$BUILD/app/halcyra"
# The data folder the program reads (a copy of it, with the made sample tracks) and whose golden/
# the golden check compares with: HALCYRA_DATA_DIR, else the checkout's data/.
DATA="${HALCYRA_DATA_DIR:-$ROOT/data}"
if [ ! -d "$DATA/shaders" ]; then
    echo "stress.sh: HALCYRA_DATA_DIR ($DATA) is not a data folder: it has no shaders/" >&2
    exit 2
fi
DATA="$(cd "$DATA" && pwd)"
KEEP="${HALCYRA_STRESS_KEEP:-$BUILD/stress}"
mkdir -p "$KEEP"

# One clip per container and codec the file source opens: 4 s of a moving test pattern, some with sound.
make_test_clips() {
    local folder="$1"
    local picture=(-f lavfi -i "testsrc2=size=320x180:rate=25:duration=4")
    local sound=(-f lavfi -i "sine=frequency=440:duration=4")
    local quiet=(-hide_banner -loglevel error -nostdin -y)
    mkdir -p "$folder"
    ffmpeg "${quiet[@]}" "${picture[@]}" "${sound[@]}" -c:v libx264 -pix_fmt yuv420p -c:a aac "$folder/h264-aac.mp4"
    ffmpeg "${quiet[@]}" "${picture[@]}" -c:v libx264 -pix_fmt yuv420p "$folder/h264.m4v"
    ffmpeg "${quiet[@]}" "${picture[@]}" "${sound[@]}" -c:v mpeg4 -c:a pcm_s16le "$folder/mpeg4-pcm.avi"
    ffmpeg "${quiet[@]}" "${picture[@]}" -c:v mjpeg -q:v 5 "$folder/mjpeg.mov"
    ffmpeg "${quiet[@]}" "${picture[@]}" -c:v prores_ks -profile:v 0 "$folder/prores.mov"
    ffmpeg "${quiet[@]}" "${picture[@]}" -c:v ffv1 "$folder/ffv1.mkv"
    ffmpeg "${quiet[@]}" "${picture[@]}" "${sound[@]}" -c:v libvpx -deadline realtime -cpu-used 8 -b:v 500k \
        -c:a libvorbis "$folder/vp8-vorbis.webm"
    ffmpeg "${quiet[@]}" "${picture[@]}" -c:v flv "$folder/flv1.flv"
    ffmpeg "${quiet[@]}" "${picture[@]}" -c:v wmv2 "$folder/wmv2.wmv"
}

# group|seconds|cycles. On llvmpipe every step that adds a node waits for its program to compile, so
# the cycles stay low; the limits leave room for a loaded machine.
# "audiosettings" ends by choosing the input that "audiolaunch" expects after the restart.
GROUPS_TO_RUN=(
    "churn,swap,undo,memory|240|2"
    "connect,copypaste,parameters,optional|240|2"
    "inputs,badfiles,fonts|240|2"
    "swapall|240|2"
    "renderall|420|2"
    "settings,settingsui,workflows,videoformats|240|2"
    "previews,stage,resolution,canvasimage,blenddrag,outputwindows>outputwindowslaunch|360|2"
    "strands,workspace,enginestall|300|2"
    "savetiming|300|5"
    "audio,cachesettings,bpm,beattiming|300|2"
    "audiosettings>audiolaunch|180|2"
)
if [ $# -ge 1 ]; then
    GROUPS_TO_RUN=("$1|${2:-300}|${3:-5}")
else
    export HALCYRA_STRESS_SECONDS="${HALCYRA_STRESS_SECONDS:-5}"
fi

# Made media lives in one temporary folder, removed at the end.
MADE="$(mktemp -d)"
trap 'rm -rf "$MADE"' EXIT
CLIPS="${HALCYRA_TEST_VIDEOS:-}"
if [ -z "$CLIPS" ] && [[ "${GROUPS_TO_RUN[*]}" == *videoformats* ]]; then
    CLIPS="$MADE/clips"
    make_test_clips "$CLIPS"
fi
# Sample tracks, the calibration video and a clip for the audio, beat-timing and cache scenarios.
eval "$(HALCYRA_DATA_DIR="$DATA" bash "$ROOT/scripts/stress-media.sh" "$MADE/media")"

# Launches: "scenarios|seconds|cycles|kept", kept 1 when the next launch goes on in the same folder.
LAUNCHES=()
for group in "${GROUPS_TO_RUN[@]}"; do
    IFS='|' read -r chain seconds cycles <<<"$group"
    while [[ "$chain" == *">"* ]]; do
        LAUNCHES+=("${chain%%>*}|$seconds|$cycles|1")
        chain="${chain#*>}"
    done
    LAUNCHES+=("$chain|$seconds|$cycles|0")
done
kept_appdata=""

failed=0
for group in "${LAUNCHES[@]}"; do
    IFS='|' read -r scenarios seconds cycles kept <<<"$group"
    appdata="${kept_appdata:-$(mktemp -d)}"
    kept_appdata=""
    log="$KEEP/stress-${scenarios//,/-}.log"
    started=$(date +%s)
    status=0
    HALCYRA_STRESS="$scenarios" HALCYRA_STRESS_CYCLES="$cycles" HALCYRA_LOG="$log" HALCYRA_NO_PUBLISH=1 \
        HALCYRA_GOLDEN_DIR="$DATA/golden" HALCYRA_TEST_VIDEOS="$CLIPS" \
        timeout --kill-after=10 "$seconds" "$PROGRAM" --appdata "$appdata" >/dev/null 2>"$appdata/stderr.txt" ||
        status=$?
    took=$(($(date +%s) - started))
    verdict="ok"
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
        verdict="timed out after ${seconds} s"
    elif grep -q "\[stress\] FAIL " "$log" 2>/dev/null; then
        verdict="FAIL lines"
    elif [ "$kept" != 1 ] && ! grep -q "\[stress\] done" "$log" 2>/dev/null; then
        verdict="no \"[stress] done\" (exit $status)"
    elif [ "$status" != 0 ]; then
        verdict="exit $status"
    fi
    if compgen -G "$appdata/stress/*.png" >/dev/null; then
        mkdir -p "$KEEP/${scenarios//,/-}"
        mv "$appdata"/stress/*.png "$KEEP/${scenarios//,/-}/"
    fi
    echo "stress $scenarios: $verdict (${took} s)"
    if [ "$verdict" != "ok" ]; then
        failed=1
        grep "\[stress\] FAIL " "$log" 2>/dev/null | head -40 || true
        tail -5 "$appdata/stderr.txt" || true
    fi
    if [ "$kept" = 1 ] && [ "$verdict" = "ok" ]; then kept_appdata="$appdata"; else rm -rf "$appdata"; fi
done
exit "$failed"
