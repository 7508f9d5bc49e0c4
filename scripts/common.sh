# Shared by run.sh, test.sh and bench.sh: install what is missing, configure and build.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# HALCYRA_SANITIZE=address or =thread builds a sanitizer build in a folder of its own.
SANITIZE=${HALCYRA_SANITIZE:-}
case "$SANITIZE" in
    "") BUILD=${HALCYRA_BUILD_DIR:-$ROOT/build} ;;
    address) BUILD=${HALCYRA_BUILD_DIR:-$ROOT/build-asan} ;;
    thread) BUILD=${HALCYRA_BUILD_DIR:-$ROOT/build-tsan} ;;
    *) echo "HALCYRA_SANITIZE must be address or thread" >&2; exit 2 ;;
esac

# HALCYRA_UNITY=ON builds the libraries as unity builds: a build from nothing (CI's fresh clone) in
# less than half the time, while one change recompiles its whole batch. Read when a build folder is
# first configured.
UNITY=${HALCYRA_UNITY:-OFF}

# Runs a command as root: directly when root, else through sudo. Debian installs sudo only when the
# root account has no password, and a minimal or container install has none.
can_become_root() { [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null; }
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif can_become_root; then
        sudo "$@"
    else
        echo "$1 needs root, and there is no sudo: run it as root (su -c '$*')" >&2
        return 1
    fi
}

# scripts/run.sh builds and installs the program alone (WITH_TESTS=OFF before the install); the
# other scripts also the tests and benchmarks and the packages only they use (packages-test.txt).
WITH_TESTS=ON

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }

# JACK 1 and JACK 2 cannot be installed together (each one's packages conflict with the other's client
# library), and a performer's JACK stays as it is: the machine's JACK is the one whose client library is
# installed (libjack0 is JACK 1's, libjack-jackd2-0 JACK 2's). On a machine with neither it is JACK 2,
# Debian's default, or JACK 1 when HALCYRA_JACK=1 asks for it. PipeWire's JACK (pipewire-jack) brings
# neither library. Prints the packages of the other JACK, which lines of alternatives leave out.
jack_packages() {
    local jack1="jackd1 libjack-dev libjack0" jack2="jackd jackd2 libjack-jackd2-dev libjack-jackd2-0"
    local jack=${HALCYRA_JACK:-2}
    case "$jack" in 1 | 2) ;; *) echo "HALCYRA_JACK must be 1 or 2" >&2; exit 2 ;; esac
    if installed libjack0; then jack=1; elif installed libjack-jackd2-0; then jack=2; fi
    [ "${HALCYRA_JACK:-$jack}" = "$jack" ] || echo "HALCYRA_JACK=$HALCYRA_JACK: this machine's JACK $jack is kept" >&2
    if [ "$jack" = 1 ]; then echo "$jack2"; else echo "$jack1"; fi
}

# Installs the packages of scripts/packages.txt (and of packages-test.txt with the tests) that are
# missing. Nothing is ever removed: an install that would take a package away stops instead.
install_missing_packages() {
    local lists=("$ROOT/scripts/packages.txt") missing=() excluded line package met chosen
    [ "$WITH_TESTS" = ON ] && lists+=("$ROOT/scripts/packages-test.txt")
    excluded=" $(jack_packages) "
    while read -r line; do
        [ -z "$line" ] && continue
        met=""
        chosen=""
        for package in ${line//|/ }; do
            installed "$package" && met=1
            [ -z "$chosen" ] && [[ "$excluded" != *" $package "* ]] && chosen=$package
        done
        [ -z "$met" ] && missing+=("$chosen")
    done < <(cat "${lists[@]}" | grep -v '^#')
    [ ${#missing[@]} -eq 0 ] && return
    if ! can_become_root; then
        echo "These Debian packages are missing, and installing them needs root (there is no sudo):" >&2
        echo "  ${missing[*]}" >&2
        echo "Install them as root, then run this again:" >&2
        echo "  su -c 'apt-get update && apt-get install --no-remove -y ${missing[*]}'" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    # --no-remove: an install that would take a package away (another JACK, another sound server) stops
    # instead, and the machine keeps what it had.
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-remove "${missing[@]}"
}

# The cache lives outside the checkout and ignores its path, so a fresh clone elsewhere hits it.
setup_ccache() {
    export CCACHE_BASEDIR="$ROOT"
    export CCACHE_NOHASHDIR=1
    if [ -z "${CCACHE_DIR:-}" ]; then
        if mkdir -p /var/cache/halcyra-ccache 2>/dev/null && [ -w /var/cache/halcyra-ccache ]; then
            export CCACHE_DIR=/var/cache/halcyra-ccache
        else
            export CCACHE_DIR="$HOME/.cache/halcyra-ccache"
        fi
    fi
    # The test programs' precompiled headers are cached too; nothing uses __DATE__ or __TIME__.
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ccache --max-size=5G >/dev/null 2>&1 || true
}

# Configures build/ when needed and builds the given targets, or everything (tests and benchmarks too,
# with WITH_TESTS=ON) when none.
build() {
    # A run as root leaves files in the build folder that a user's build cannot replace.
    local unwritable
    unwritable=$(find "$BUILD" ! -writable -print -quit 2>/dev/null || true)
    if [ -n "$unwritable" ]; then
        echo "$(id -un) cannot write $unwritable (left by a run as root?). Hand the build folder over, as root:" >&2
        echo "  chown -R $(id -un): $BUILD" >&2
        echo "or build elsewhere: HALCYRA_BUILD_DIR=<folder> $0" >&2
        exit 1
    fi
    setup_ccache
    if [ ! -f "$BUILD/build.ninja" ]; then
        # Line tables only: backtraces keep their files and lines, and a build from nothing takes a
        # fifth less time than with full debug information.
        cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALCYRA_SANITIZE="$SANITIZE" \
            -DHALCYRA_UNITY="$UNITY" -DHALCYRA_TESTS="$WITH_TESTS" \
            -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
    elif [ "$WITH_TESTS" = ON ] && grep -qx 'HALCYRA_TESTS:BOOL=OFF' "$BUILD/CMakeCache.txt"; then
        # A folder that scripts/run.sh configured for the program alone.
        cmake "$BUILD" -DHALCYRA_TESTS=ON
    fi
    if [ $# -gt 0 ]; then
        cmake --build "$BUILD" --target "$@"
    else
        cmake --build "$BUILD"
    fi
}

# An X server killed outright leaves its lock file and socket behind, and enough of them would use up
# every display number: a lock whose process is gone frees its number.
reclaim_stale_display() {
    local lock="/tmp/.X$1-lock" pid
    [ -e "$lock" ] || return 0
    pid=$(tr -d ' ' <"$lock" 2>/dev/null)
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
        rm -f "$lock" "/tmp/.X11-unix/X$1" 2>/dev/null || true
    fi
}

# Starts a private X server unless one is reachable; sets DISPLAY. Stopped by stop_services.
XVFB_PID=""
start_display() {
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return; fi
    local display
    for display in $(seq 90 140); do
        reclaim_stale_display "$display"
        [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] && continue
        # -noreset: by default the server resets whenever its last client leaves, and a client
        # connecting in that moment is dropped (XOpenDisplay fails). Tests come and go all the time.
        Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$display"
        # Another run may have taken the same number in the same instant: then our server exits
        # and xdpyinfo would answer from theirs, which goes away when that run ends. The lock
        # file names the server that owns the number.
        for _ in $(seq 50); do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            if xdpyinfo >/dev/null 2>&1; then
                [ "$(tr -d ' ' <"/tmp/.X$display-lock" 2>/dev/null)" = "$XVFB_PID" ] && return
                break
            fi
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    done
    echo "Could not start Xvfb" >&2
    return 1
}

# Starts a private PulseAudio server whose default output is a null sink (its monitor the default
# input) and sets XDG_RUNTIME_DIR to reach it. Stopped by stop_services.
PULSE_RUNTIME_DIR=""
PULSE_KEEPER_PID=""
start_pulseaudio() {
    PULSE_RUNTIME_DIR=$(mktemp -d /tmp/halcyra-pulse.XXXXXX)
    chmod 700 "$PULSE_RUNTIME_DIR"
    export XDG_RUNTIME_DIR="$PULSE_RUNTIME_DIR"
    unset PULSE_SERVER
    if ! pulseaudio -D -n --exit-idle-time=-1 --disallow-exit \
        --load="module-native-protocol-unix auth-anonymous=1" \
        --load="module-null-sink sink_name=halcyra_null sink_properties=device.description=HalcyraNull" \
        --load="module-always-sink" >/dev/null 2>&1; then
        echo "Could not start PulseAudio" >&2
        return 1
    fi
    for _ in $(seq 50); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    # An idle null sink delays a new capture by about two seconds; a reader keeps it awake. Its short
    # latency sets the sink's block: the sink mixes up to one block ahead of playing, and the monitor
    # hands the block on as it is mixed, so the sound tests place a click up to a block early.
    parec -d halcyra_null.monitor --raw --latency-msec=2 >/dev/null 2>&1 &
    PULSE_KEEPER_PID=$!
}

# Starts a private JACK server (dummy driver: no sound card needed) for the MIDI tests and points
# every JACK client of this shell's children at it. Stopped by stop_services. Synchronous, as the
# tests' own servers (tests/support/JackServerProcess.h): on a busy machine a JACK 2 server would
# otherwise drop the MIDI messages of a cycle a client is late for.
JACK_PID=""
start_jack() {
    export JACK_DEFAULT_SERVER="halcyra-$$"
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime --sync -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
    JACK_PID=$!
    # JACK 1 and JACK 2 name their sockets differently.
    local folder="${JACK_TMPDIR:-/dev/shm}"
    local sockets=("$folder/jack-$(id -u)/$JACK_DEFAULT_SERVER/jack_0" "$folder/jack_${JACK_DEFAULT_SERVER}_$(id -u)_0")
    for _ in $(seq 50); do
        [ -S "${sockets[0]}" ] || [ -S "${sockets[1]}" ] && return
        sleep 0.1
    done
    echo "Could not start JACK" >&2
    return 1
}

# Run under sudo, a script gives the folders it built back to the user behind sudo, whose own runs
# build there again.
return_to_sudo_user() {
    [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_UID:-}" ] || return 0
    local folder
    for folder in "$@"; do
        if [ -d "$folder" ]; then chown -R "$SUDO_UID:$SUDO_GID" "$folder"; fi
    done
}

stop_services() {
    if [ -n "$JACK_PID" ]; then kill "$JACK_PID" 2>/dev/null || true; fi
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
    if [ -n "$PULSE_KEEPER_PID" ]; then kill "$PULSE_KEEPER_PID" 2>/dev/null || true; fi
    if [ -n "$PULSE_RUNTIME_DIR" ]; then
        XDG_RUNTIME_DIR="$PULSE_RUNTIME_DIR" pulseaudio --kill 2>/dev/null || true
        rm -rf "$PULSE_RUNTIME_DIR"
    fi
}

# Run-time options of the sanitizer build. The suppressions name functions outside Halcyra, or whole
# libraries only where the library never calls Halcyra's code back (scripts/sanitizers).
# intercept_tls_get_addr=0: with it on, the leak check at exit can scan a bogus dynamic-TLS range and
# die of it ("Tracer caught signal 11") instead of reporting.
# libpulse has no frame pointers, so a PulseAudio object that Halcyra forgets is reported with its
# allocator only. ASAN_OPTIONS=...:fast_unwind_on_malloc=0 names Halcyra's line, in a test run with
# GALLIUM_DRIVER=softpipe DRAW_USE_LLVM=0: under llvmpipe, whose JIT registers unwind tables, the full
# unwind at every allocation deadlocks on libgcc's lock.
sanitizer_environment() {
    local suppressions="$ROOT/scripts/sanitizers"
    case "$SANITIZE" in
    address)
        export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_init_order=1:check_initialization_order=1:intercept_tls_get_addr=0"
        export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"  # the outside libraries are not instrumented
        export QTEST_FUNCTION_TIMEOUT=900000  # QtTest's five minutes, for a build several times slower
        ;;
    thread)
        export TSAN_OPTIONS="suppressions=$suppressions/tsan.supp:halt_on_error=1:second_deadlock_stack=1:print_suppressions=0"
        ;;
    esac
}
