#!/usr/bin/env bash
# Installs what is missing, builds and runs every test under a private X server.
# HALCYRA_SANITIZE=address runs the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer
# (build-asan), =thread the engine's test programs under ThreadSanitizer (build-tsan: no Qt side).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
trap 'stop_services; return_to_sudo_user "$BUILD"' EXIT
build
# The services named in HALCYRA_TEST_SERVICES were started here: a test that finds one of them
# missing fails (tests/support/RequiredService.h), as it does for every service under CI=true.
services=()
start_display
services+=(display)
if start_pulseaudio; then services+=(pulseaudio); else echo "No sound server: the tests that need one will skip (fail under CI=true)." >&2; fi
if start_jack; then services+=(jack); else echo "No JACK server: the MIDI port tests will skip (fail under CI=true)." >&2; fi
export HALCYRA_TEST_SERVICES="${services[*]}"
# Tests that check number formatting need a locale with a decimal comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
    as_root localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 2>/dev/null || true
fi
export QT_QPA_PLATFORM=xcb
export HALCYRA_DATA_DIR="$ROOT/data"
# llvmpipe starts a thread per core for every context; many test processes run at once.
export LP_NUM_THREADS=2
sanitizer_environment
jobs=$(nproc)
timeout=300
[ -n "$SANITIZE" ] && timeout=900  # a sanitizer build runs several times slower
# A failed test runs once more, and a test that fails twice fails the suite. One that passes
# only on its second run is named on the last line ("passed on re-run: ..."): it is a defect to mend,
# not a pass (README, "Tests").
failed_list="$BUILD/Testing/Temporary/LastTestsFailed.log"
first_failures="$BUILD/Testing/Temporary/FailedOnFirstRun.log"
rerun_line() {
    local passed=() name
    while read -r name; do
        [ -n "$name" ] && ! grep -qxF "$name" <(test_names "$failed_list") && passed+=("$name")
    done < <(test_names "$first_failures")
    echo "passed on re-run: ${passed[*]:-none}"
}
# LastTestsFailed.log holds "number:name" lines.
test_names() { [ -s "$1" ] && cut -d: -f2- "$1" || true; }
rm -f "$failed_list" "$first_failures"
status=0
ctest --test-dir "$BUILD" --output-on-failure -j "$jobs" --timeout "$timeout" "$@" || status=$?
if [ "$status" -ne 0 ] && [ -s "$failed_list" ]; then
    cp "$failed_list" "$first_failures"
    echo "Running the failed tests once more: $(test_names "$first_failures" | tr '\n' ' ')" >&2
    status=0
    ctest --test-dir "$BUILD" --output-on-failure -j "$jobs" --timeout "$timeout" --rerun-failed || status=$?
    [ "$status" -eq 0 ] && rm -f "$failed_list"
fi
# The passes after the tests, once they pass: each runs with the whole suite (no ctest arguments)
# outside a sanitizer build, or when its variable (HALCYRA_FUZZ_PASS, HALCYRA_STRESS_PASS) is 1; 0
# leaves it out. Arguments: the variable's value, then the ctest argument count.
pass_wanted() {
    [ "$status" -eq 0 ] && { [ "$1" = 1 ] || { [ "$2" -eq 0 ] && [ "$1" != 0 ] && [ -z "$SANITIZE" ]; }; }
}
# The fuzz pass: every libFuzzer target built (clang, in build-fuzz), its seeds replayed and ten
# seconds of fuzzing each (scripts/fuzz.sh).
if pass_wanted "${HALCYRA_FUZZ_PASS:-}" $#; then
    bash "$ROOT/scripts/fuzz.sh" "${HALCYRA_FUZZ_SECONDS:-10}" || status=$?
fi
# The stress pass: the real program through scripted scenarios and the golden check (scripts/stress.sh).
if pass_wanted "${HALCYRA_STRESS_PASS:-}" $#; then
    bash "$ROOT/scripts/stress.sh" || status=$?
fi
rerun_line
exit "$status"
