#!/usr/bin/env bash
# Installs what is missing, builds and runs every test under a private X server.
# HALCYRA_SANITIZE=address runs the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer
# (build-asan), =thread the engine's test programs under ThreadSanitizer (build-tsan: no Qt side).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
build
trap stop_services EXIT
start_display
start_pulseaudio || echo "No sound server: the tests that need one will skip." >&2
start_jack || echo "No JACK server: the MIDI port tests will skip." >&2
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
# A failed test runs once more: window activation on the shared display and timings under a full
# machine can fail a run; a test that fails twice fails the suite.
ctest --test-dir "$BUILD" --output-on-failure -j "$jobs" --timeout "$timeout" --repeat until-pass:2 "$@"
# The stress pass: the real program through scripted scenarios and the golden check (scripts/stress.sh).
# It runs with the whole suite (no ctest arguments) or with HALCYRA_STRESS_PASS=1; =0 leaves it out.
if [ "${HALCYRA_STRESS_PASS:-}" = 1 ] || { [ $# -eq 0 ] && [ "${HALCYRA_STRESS_PASS:-}" != 0 ] && [ -z "$SANITIZE" ]; }; then
    bash "$ROOT/scripts/stress.sh"
fi
