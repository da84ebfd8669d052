# A virtual X server of the script's own, for the scripts, benchmarks and tests that show windows.
# Sourced (bash); it defines:
#
#   xvfb_start [--cpus LIST] [SIZE [XVFB_OPTION...]]
#       starts Xvfb with one screen of SIZE (default 1280x1024x24), no TCP listener and the options
#       given (`-extension Present`, or a display `:N` of the caller's choosing), on the CPUs LIST
#       when given (taskset). Xvfb picks a free display itself and names it once it accepts
#       clients (-displayfd): no other server on the machine can take it in between. Waits for
#       that up to XVFB_DEADLINE seconds (20), then exports DISPLAY, sets XVFB_PID and registers
#       the server's stop for when the script exits. On failure it prints what Xvfb said and
#       returns 1; the caller says which script it was.
#   on_exit FUNCTION
#       runs FUNCTION when the script exits, before what was registered earlier. This file owns
#       the EXIT trap: a script's own trap would drop the server's stop, so it registers its
#       cleanup here instead.
#
# The server is stopped by its own process id only: other people's servers run on this machine.

_on_exit_functions=()

_on_exit_run() {
    local i
    for ((i = ${#_on_exit_functions[@]} - 1; i >= 0; i--)); do
        "${_on_exit_functions[i]}" || true
    done
}

on_exit() {
    _on_exit_functions+=("$1")
    trap _on_exit_run EXIT
}

XVFB_PID=

_xvfb_stop() {
    [ -n "$XVFB_PID" ] || return 0
    kill "$XVFB_PID" 2>/dev/null || true
    # Waited for, so that its display's lock and socket are gone when the script returns.
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
}

xvfb_start() {
    local cpus= pin=()
    if [ "${1:-}" = --cpus ]; then
        cpus=$2
        pin=(taskset -c "$cpus")
        shift 2
    fi
    local size=${1:-1280x1024x24}
    shift || true
    local deadline=${XVFB_DEADLINE:-20}
    local work number=
    work=$(mktemp -d) || return 1
    mkfifo "$work/displayfd"
    # The fifo opens once both ends are there; read, it gives the number or, where the server
    # ends first, nothing.
    "${pin[@]}" Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp "$@" 3>"$work/displayfd" \
        </dev/null >/dev/null 2>"$work/log" &
    XVFB_PID=$!
    on_exit _xvfb_stop
    local status=0
    read -r -t "$deadline" number <"$work/displayfd" || status=$?
    if ! [[ $number =~ ^[0-9]+$ ]]; then
        # Past the deadline read says so with a status above 128; a server that ended gives an end
        # of file, whether or not its process is gone yet.
        if [ "$status" -gt 128 ]; then
            echo "Xvfb named no display within ${deadline}s${cpus:+ on CPUs $cpus}" >&2
        else
            echo "Xvfb ended before it named a display" >&2
        fi
        _xvfb_stop
        sed 's/^/  Xvfb: /' "$work/log" >&2
        rm -rf "$work"
        return 1
    fi
    # The server goes on writing to its log, unlinked: nothing reads it once it runs.
    rm -rf "$work"
    export DISPLAY=":$number"
}
