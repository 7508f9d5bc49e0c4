#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and UndefinedBehavior-
# Sanitizer) in ./build-fuzz, seeds each corpus with files the engine writes, and runs the targets.
# Not run by CI. Needs clang and libclang-rt-14-dev (Debian).
#
#   scripts/fuzz.sh [seconds] [target...]
#     seconds  how long each target runs (default 600); all run at once, one process each
#     target   workspace, preferences, node_settings, connections (default: all four)
#
# Corpora stay in build-fuzz/corpus/<target>, logs in build-fuzz/<target>.log; a crash, slow or
# leaking input is kept in a fresh temporary folder per target (/tmp/halcyra-fuzz-<target>.*),
# named in the output, never in the checkout.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(workspace preferences node_settings connections)

FUZZ_BUILD=${HALCYRA_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
for tool in clang clang++; do
    command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool is missing (apt-get install clang libclang-rt-14-dev)" >&2; exit 1; }
done
setup_ccache
if [ ! -f "$FUZZ_BUILD/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALCYRA_FUZZ=ON
fi
cmake --build "$FUZZ_BUILD" --target $(printf 'halcyra_fuzz_%s ' "${targets[@]}")

trap stop_services EXIT
start_display
export HALCYRA_DATA_DIR="$ROOT/data"
export LP_NUM_THREADS=1
# The engine keeps its services for the life of the process: leaks at exit are not findings.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

pids=()
declare -A findings_of
for target in "${targets[@]}"; do
    corpus="$FUZZ_BUILD/corpus/$target"
    findings=$(mktemp -d "${TMPDIR:-/tmp}/halcyra-fuzz-$target.XXXXXX")
    findings_of[$target]=$findings
    mkdir -p "$corpus"
    # Seeds: the target writes what the engine saves into the corpus, then runs nothing. Replaying the
    # corpus can find a slow input too: its artifact goes with the others.
    HALCYRA_FUZZ_SEEDS="$corpus" "$FUZZ_BUILD/tests/fuzz/halcyra_fuzz_$target" -runs=0 "$corpus" \
        -artifact_prefix="$findings/" >"$FUZZ_BUILD/$target.seed.log" 2>&1
    "$FUZZ_BUILD/tests/fuzz/halcyra_fuzz_$target" "$corpus" -max_total_time="$seconds" -timeout=60 \
        -rss_limit_mb=4096 -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 \
        >"$FUZZ_BUILD/$target.log" 2>&1 &
    pids+=($!)
    echo "fuzz.sh: $target runs for ${seconds}s (log: $FUZZ_BUILD/$target.log, findings: $findings)"
done

status=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        echo "fuzz.sh: ${targets[$i]}: no finding"
    else
        echo "fuzz.sh: ${targets[$i]}: FINDING, see $FUZZ_BUILD/${targets[$i]}.log and ${findings_of[${targets[$i]}]}" >&2
        status=1
    fi
    grep -E "stat::number_of_executed_runs|stat::peak_rss_mb|cov: " "$FUZZ_BUILD/${targets[$i]}.log" | tail -3
done
exit $status
