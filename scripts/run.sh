#!/usr/bin/env bash
# Installs what is missing, builds and runs Halcyra.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# Only the program (with the engine library it loads) and its packages, not the tests and benchmarks.
WITH_TESTS=OFF
install_missing_packages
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
if [ -z "${DISPLAY:-}" ]; then
    echo "There is no X display (DISPLAY is not set): run this in your desktop session." >&2
    exit 1
fi
export HALCYRA_DATA_DIR="$ROOT/data"
"$BUILD/app/halcyra" "$@"
