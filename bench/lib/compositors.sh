# The Wayland compositors the benches run the program on, each on a headless or virtual output, in
# a runtime folder and a process group of its own. Sourced (bash); it defines:
#
#   start_weston RUNTIME WIDTH HEIGHT [SCALE]
#       weston's headless output, pixman, no panel, no idle blanking.
#   start_sway RUNTIME WIDTH HEIGHT [SCALE]
#       sway's headless output (wlroots, pixman, no XWayland), run as nobody where we are root:
#       sway refuses root.
#   start_kwin RUNTIME WIDTH HEIGHT [SCALE]
#       KWin's virtual output, in a D-Bus session of its own, from a copy of its binary beside the
#       runtime folder (the copy drops the file capability a container may refuse to run).
#
# Each makes RUNTIME afresh (it must not exist, or be the caller's to replace), waits until the
# compositor takes clients, and sets COMPOSITOR_GROUP (its process group, to end with
# `kill -- -$COMPOSITOR_GROUP`) and COMPOSITOR_SOCKET (the name for WAYLAND_DISPLAY). On failure
# it prints the compositor's log and returns 1.

COMPOSITOR_GROUP=
COMPOSITOR_SOCKET=

# Waits until `ready` (a command) holds, up to ten seconds.
_compositor_wait() {
    local log=$1; shift
    for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
    echo "the compositor did not come up:" >&2
    cat "$log" >&2
    return 1
}

_compositor_runtime() {
    rm -rf "$1" && mkdir -m 700 "$1"
}

start_weston() {
    local runtime=$1 width=$2 height=$3 scale=${4:-1}
    _compositor_runtime "$runtime" || return 1
    printf '[core]\nidle-time=0\nrepaint-window=16\n[shell]\npanel-position=none\n' >"$runtime/weston.ini"
    XDG_RUNTIME_DIR=$runtime setsid env -u DISPLAY -u WAYLAND_DISPLAY weston --backend=headless-backend.so \
        --use-pixman --socket=bench --config="$runtime/weston.ini" --width="$width" --height="$height" \
        --scale="$scale" >"$runtime/weston.log" 2>&1 &
    COMPOSITOR_GROUP=$!
    COMPOSITOR_SOCKET=bench
    _compositor_wait "$runtime/weston.log" test -S "$runtime/bench"
}

start_sway() {
    local runtime=$1 width=$2 height=$3 scale=${4:-1}
    _compositor_runtime "$runtime" || return 1
    local config=$runtime.sway-config
    printf 'xwayland disable\noutput HEADLESS-1 mode %sx%s scale %s\n' "$width" "$height" "$scale" >"$config"
    chmod 644 "$config"
    local as=()
    if [ "$(id -u)" = 0 ]; then
        chown nobody "$runtime"
        as=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
    fi
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" HOME="$runtime" WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman setsid "${as[@]}" sway -c "$config" \
        >"$runtime.sway-log" 2>&1 &
    COMPOSITOR_GROUP=$!
    _compositor_wait "$runtime.sway-log" compgen -G "$runtime/sway-ipc.*" >/dev/null || return 1
    COMPOSITOR_SOCKET=$(cd "$runtime" && ls | grep -E '^wayland-[0-9]+$' | head -n 1)
}

start_kwin() {
    local runtime=$1 width=$2 height=$3 scale=${4:-1}
    _compositor_runtime "$runtime" || return 1
    [ -e "$runtime.kwin_wayland" ] || cp /usr/bin/kwin_wayland "$runtime.kwin_wayland"
    XDG_RUNTIME_DIR=$runtime setsid env -u DISPLAY -u WAYLAND_DISPLAY dbus-run-session -- "$runtime.kwin_wayland" \
        --virtual --width "$width" --height "$height" --socket bench --scale "$scale" >"$runtime/kwin.log" 2>&1 &
    COMPOSITOR_GROUP=$!
    COMPOSITOR_SOCKET=bench
    _compositor_wait "$runtime/kwin.log" test -S "$runtime/bench" || return 1
    # Its socket takes clients a little before it shows windows.
    sleep 1
}
