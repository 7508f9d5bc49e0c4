#!/usr/bin/env bash
# Builds and runs every benchmark program under bench/ (figures go to standard output).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
build
trap stop_services EXIT
start_display
start_jack || echo "No JACK server: the MIDI benchmark will skip." >&2
for program in "$BUILD"/bench/halcyra_*; do
    [ -x "$program" ] && "$program" "$@"
done
