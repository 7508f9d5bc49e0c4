#!/usr/bin/env bash
# Installs what is missing, builds and runs Halcyra.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
# Only the program (with the engine library it loads), not the tests and benchmarks.
build halcyra

# Registers the program for "halcyra:" links for the user who runs it (the one behind sudo, if any):
# a desktop entry in their applications folder, made the default handler of the link scheme.
install_link_handler() {
    local user=${SUDO_USER:-$(id -un)}
    local home
    home=$(getent passwd "$user" | cut -d: -f6)
    local folder="$home/.local/share/applications"
    local as_user=()
    [ "$user" != "$(id -un)" ] && as_user=(sudo -u "$user" env "HOME=$home")
    "${as_user[@]}" mkdir -p "$folder"
    sed "s|@PROGRAM@|$BUILD/app/halcyra|" "$ROOT/app/shell/halcyra.desktop.in" |
        "${as_user[@]}" tee "$folder/halcyra.desktop" >/dev/null
    if command -v xdg-mime >/dev/null; then
        "${as_user[@]}" xdg-mime default halcyra.desktop x-scheme-handler/halcyra ||
            echo "xdg-mime could not register halcyra: links" >&2
    fi
}
install_link_handler
trap stop_services EXIT
start_display
export HALCYRA_DATA_DIR="$ROOT/data"
"$BUILD/app/halcyra" "$@"
