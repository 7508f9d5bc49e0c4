#!/usr/bin/env bash
# The stress pass of CI: runs the real program in stress mode, one launch per group of scenarios, each
# under a time limit, in a fresh app-data folder. A launch fails on any "[stress] FAIL " line, on a
# missing "[stress] done", on a non-zero exit or on running out of time. The work folders' pictures
# (golden mismatches and the like) are kept in $HALCYRA_STRESS_KEEP (default: build/stress).
# The golden check is not among the groups: ui.StressModeTest runs it in full (a few minutes).
# Expects what scripts/test.sh sets up: a built program, a display and the data folder.
#   scripts/stress.sh                      the chosen fast groups
#   scripts/stress.sh "churn,swap" 120     one group of your own with its time limit in seconds
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

PROGRAM="$BUILD/app/halcyra"
KEEP="${HALCYRA_STRESS_KEEP:-$BUILD/stress}"
mkdir -p "$KEEP"

# group|seconds|cycles. On llvmpipe every step that adds a node waits for its program to compile, so
# the cycles stay low; the limits leave room for a loaded machine.
GROUPS_TO_RUN=(
    "churn,swap,undo|240|2"
    "connect,copypaste,parameters,optional|240|2"
    "inputs,badfiles|180|2"
    "swapall|240|2"
    "strands,enginestall|150|2"
)
if [ $# -ge 1 ]; then GROUPS_TO_RUN=("$1|${2:-300}|${3:-5}"); fi

failed=0
for group in "${GROUPS_TO_RUN[@]}"; do
    IFS='|' read -r scenarios seconds cycles <<<"$group"
    appdata="$(mktemp -d)"
    log="$KEEP/stress-${scenarios//,/-}.log"
    started=$(date +%s)
    status=0
    HALCYRA_STRESS="$scenarios" HALCYRA_STRESS_CYCLES="$cycles" HALCYRA_LOG="$log" HALCYRA_NO_PUBLISH=1 \
        HALCYRA_GOLDEN_DIR="$ROOT/data/golden" \
        timeout --kill-after=10 "$seconds" "$PROGRAM" --appdata "$appdata" >/dev/null 2>"$appdata/stderr.txt" ||
        status=$?
    took=$(($(date +%s) - started))
    verdict="ok"
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
        verdict="timed out after ${seconds} s"
    elif grep -q "\[stress\] FAIL " "$log" 2>/dev/null; then
        verdict="FAIL lines"
    elif ! grep -q "\[stress\] done" "$log" 2>/dev/null; then
        verdict="no \"[stress] done\" (exit $status)"
    elif [ "$status" != 0 ]; then
        verdict="exit $status"
    fi
    if compgen -G "$appdata/stress/*.png" >/dev/null; then
        mkdir -p "$KEEP/${scenarios//,/-}"
        cp "$appdata"/stress/*.png "$KEEP/${scenarios//,/-}/"
    fi
    echo "stress $scenarios: $verdict (${took} s)"
    if [ "$verdict" != "ok" ]; then
        failed=1
        grep "\[stress\] FAIL " "$log" 2>/dev/null | head -40 || true
        tail -5 "$appdata/stderr.txt" || true
    fi
    rm -rf "$appdata"
done
exit "$failed"
