#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and UndefinedBehavior-
# Sanitizer) in ./build-fuzz, seeds each corpus with files the engine writes, replays the corpus and
# runs the targets. Needs clang and libclang-rt-14-dev (Debian). CI runs it after the tests with ten
# seconds a target (scripts/test.sh): every target builds, takes its seeds and runs some hundreds of
# new inputs at least; the last lines count them per target.
#
#   scripts/fuzz.sh [seconds] [target...]
#     seconds  how long each target runs (default 600); all run at once, one process each
#     target   workspace, preferences, node_settings, connections, clip_check (default: all five)
#
# Corpora stay in build-fuzz/corpus/<target>, logs in build-fuzz/<target>.log; a crash, slow or
# leaking input is kept in a fresh temporary folder per target (/tmp/halcyra-fuzz-<target>.*),
# named in the output, never in the checkout.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(workspace preferences node_settings connections clip_check)

FUZZ_BUILD=${HALCYRA_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
for tool in clang clang++; do
    command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool is missing (apt-get install clang libclang-rt-14-dev)" >&2; exit 1; }
done
trap 'stop_services; return_to_sudo_user "$FUZZ_BUILD"' EXIT
setup_ccache
started=$SECONDS
opt=${HALCYRA_FUZZ_OPT:--O1}
if [ ! -f "$FUZZ_BUILD/build.ninja" ]; then
    # -O1 and line tables only: the build compiles the whole engine again, instrumented, and at -O1
    # it takes much less time than at -O2 while the targets run about as fast. HALCYRA_FUZZ_OPT=-O0
    # builds in a third less time, for targets about three times slower.
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALCYRA_FUZZ=ON \
        -DHALCYRA_UNITY="$UNITY" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$opt -gline-tables-only -DNDEBUG" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$opt -gline-tables-only -DNDEBUG" >/dev/null
fi
# Only the targets and what they link (the engine): no Qt side, no tests, no benchmarks.
cmake --build "$FUZZ_BUILD" --target $(printf 'halcyra_fuzz_%s ' "${targets[@]}")
echo "fuzz.sh: built in $((SECONDS - started)) s"
started=$SECONDS

start_display
export HALCYRA_DATA_DIR="$ROOT/data"
export LP_NUM_THREADS=1
# The engine keeps its services for the life of the process: leaks at exit are not findings.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: seeds first (the target writes what the engine saves into the corpus and replays the
# corpus, running nothing else; a slow input is an artifact too), then the run. Every target at once.
# libFuzzer counts its time from the start of the process, and a target's start (the engine, and the
# nodes whose programs it compiles) and its corpus take as long in the run as in the seed step: the
# run gets that time on top of its seconds of fuzzing.
run_target() {
    local target=$1 findings=$2 program="$FUZZ_BUILD/tests/fuzz/halcyra_fuzz_$1" corpus="$FUZZ_BUILD/corpus/$1"
    local seeded_at=$SECONDS
    mkdir -p "$corpus"
    rm -f "$FUZZ_BUILD/$target.seed.log" "$FUZZ_BUILD/$target.log"
    if ! HALCYRA_FUZZ_SEEDS="$corpus" "$program" -runs=0 "$corpus" -artifact_prefix="$findings/" \
        >"$FUZZ_BUILD/$target.seed.log" 2>&1; then
        echo "fuzz.sh: $target: its seeds failed (log: $FUZZ_BUILD/$target.seed.log)" >&2
        tail -20 "$FUZZ_BUILD/$target.seed.log" >&2
        return 1
    fi
    local startup=$((SECONDS - seeded_at))
    "$program" "$corpus" -max_total_time="$((seconds + startup))" -timeout=60 -rss_limit_mb=4096 -max_len=65536 \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$FUZZ_BUILD/$target.log" 2>&1
}

# What a target's run did, from libFuzzer's log: the inputs it ran in all, of which those it made
# after replaying its corpus ("#N INITED" counts the replay).
report_runs() {
    local target=$1 log="$FUZZ_BUILD/$1.log" executed replayed
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null)
    replayed=$(sed -n 's/^#\([0-9]*\)[[:space:]]*INITED.*/\1/p' "$log" 2>/dev/null | head -1)
    if [ -z "$executed" ] || [ -z "$replayed" ]; then
        echo "fuzz.sh: $target: no run counts in $log"
        return
    fi
    echo "fuzz.sh: $target: ran $executed inputs, $((executed - replayed)) new after its corpus of $replayed," \
        "peak $(sed -n 's/^stat::peak_rss_mb: *//p' "$log") MB"
}

pids=()
declare -A findings_of
for target in "${targets[@]}"; do
    findings=$(mktemp -d "${TMPDIR:-/tmp}/halcyra-fuzz-$target.XXXXXX")
    findings_of[$target]=$findings
    run_target "$target" "$findings" &
    pids+=($!)
    echo "fuzz.sh: $target runs for ${seconds}s after its seeds (log: $FUZZ_BUILD/$target.log, findings: $findings)"
done

status=0
for i in "${!pids[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "fuzz.sh: $target: no finding"
        rmdir "${findings_of[$target]}" 2>/dev/null || true
    else
        echo "fuzz.sh: $target: FINDING, see $FUZZ_BUILD/$target.log and ${findings_of[$target]}" >&2
        [ -f "$FUZZ_BUILD/$target.log" ] && tail -20 "$FUZZ_BUILD/$target.log" >&2
        status=1
    fi
    report_runs "$target"
done
echo "fuzz.sh: seeded and ran in $((SECONDS - started)) s"
exit $status
