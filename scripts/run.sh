#!/usr/bin/env bash
# Installs what is missing, builds and runs Halcyra.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
build
trap stop_services EXIT
start_display
export HALCYRA_DATA_DIR="$ROOT/data"
"$BUILD/app/halcyra" "$@"
