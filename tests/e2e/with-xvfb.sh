#!/bin/sh
# with-xvfb.sh SCREEN COMMAND [ARGUMENT...]
#
# Runs the command on a private virtual display (SCREEN as Xvfb takes it, such as
# 1280x1024x24) and returns its exit status. The server picks its own display number
# (-displayfd takes the first number whose lock it can create), so runs started together,
# from this build or another one on the machine, never share a display as two
# "xvfb-run -a" can. The command gets DISPLAY and an XAUTHORITY file holding a fresh
# cookie; the server listens on its local socket only and stops when the command ends.
# Told to end (TERM, INT), the script stops the command and the server before it does.
# The server keeps its state while no client is connected (-noreset): a keyboard layout
# set before the command's program connects would otherwise be lost in between.
set -u
if [ $# -lt 2 ]; then
    echo "usage: with-xvfb.sh SCREEN COMMAND [ARGUMENT...]" >&2
    exit 2
fi
screen=$1
shift
for tool in Xvfb xauth od; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "with-xvfb.sh: $tool is missing" >&2
        exit 1
    fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX") || exit 1
server=
command=
finish() {
    if [ -n "$command" ]; then
        kill -KILL "$command" 2>/dev/null
        wait "$command" 2>/dev/null
    fi
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$work"
}
trap 'finish; exit 143' TERM
trap 'finish; exit 130' INT

cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server accepts every cookie of its file, whatever display the entry names.
if ! xauth -q -f "$work/server" add :0 MIT-MAGIC-COOKIE-1 "$cookie" 2>"$work/xauth.log"; then
    cat "$work/xauth.log" >&2
    finish
    exit 1
fi
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$work/server" 3>"$work/display" 2>"$work/xvfb.log" &
server=$!

# The number arrives once the server accepts connections.
tries=0
while ! grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null; then
        echo "with-xvfb.sh: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        server=
        finish
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
        echo "with-xvfb.sh: Xvfb gave no display within 60 seconds" >&2
        finish
        exit 1
    fi
    sleep 0.1
done
DISPLAY=:$(head -n 1 "$work/display")
XAUTHORITY=$work/client
export DISPLAY XAUTHORITY
if ! xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" 2>"$work/xauth.log"; then
    cat "$work/xauth.log" >&2
    finish
    exit 1
fi

# In the background, so that a signal's trap runs at once rather than after it.
"$@" &
command=$!
wait "$command"
status=$?
command=
if [ "$status" -ne 0 ] && [ -s "$work/xvfb.log" ]; then
    echo "with-xvfb.sh: the command ended with $status on $DISPLAY; the server said:" >&2
    cat "$work/xvfb.log" >&2
fi
finish
exit "$status"
