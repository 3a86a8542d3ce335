#!/bin/sh
# Runs a command against a real Secret Service: a private D-Bus session with a fresh
# gnome-keyring-daemon whose login keyring is created and unlocked with an empty password. Every
# folder the daemon writes to is temporary, so the user's own keyring is never touched. Fails
# loudly when the daemon cannot be started.
#   usage: with-keyring.sh [--locked | --no-keyring] <program> [arguments...]
# --locked: the login keyring gets the password in BREVANO_KEYRING_PASSWORD and the daemon is
# started again without it, so the keyring is locked, as after a login that does not unlock it.
# --no-keyring: the daemon starts with no keyring at all (no default collection), as for a user
# whose desktop never made one.
# With either, a missing gnome-keyring-daemon ends the run with status 77 (a skipped test). The
# program finds the daemon's process id in BREVANO_KEYRING_PID and the mode in
# BREVANO_KEYRING_MODE ("open", "locked" or "none"). G_DEBUG (fatal-criticals) is the program's
# only: the bus and the keyring daemons it starts run without it.
set -eu

fail() {
    echo "with-keyring: $*" >&2
    exit 1
}

locked=""
nokeyring=""
if [ "${1:-}" = "--locked" ]; then
    locked=yes
    shift
    [ -n "${BREVANO_KEYRING_PASSWORD:-}" ] || fail "--locked needs BREVANO_KEYRING_PASSWORD"
elif [ "${1:-}" = "--no-keyring" ]; then
    nokeyring=yes
    shift
fi

if [ "${1:-}" != "--inside-session" ]; then
    [ $# -ge 1 ] || fail "usage: with-keyring.sh [--locked] <program> [arguments...]"
    command -v dbus-run-session >/dev/null 2>&1 || fail "dbus-run-session not found (install the dbus package)"
    if ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
        if [ -n "$locked$nokeyring" ]; then
            echo "with-keyring: SKIPPED: gnome-keyring-daemon not found (install gnome-keyring)" >&2
            exit 77
        fi
        fail "gnome-keyring-daemon not found (install gnome-keyring)"
    fi
    command -v dbus-send >/dev/null 2>&1 || fail "dbus-send not found (install the dbus package)"
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    mkdir -p "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/runtime"
    chmod 700 "$tmp/runtime"
    export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
    export XDG_RUNTIME_DIR="$tmp/runtime"
    # No display: the daemon must never try to show an unlock prompt.
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL || true
    if [ -n "${G_DEBUG+set}" ]; then
        export BREVANO_PROGRAM_G_DEBUG="$G_DEBUG"
        unset G_DEBUG
    fi
    status=0
    if [ -n "$locked" ]; then
        dbus-run-session -- "$0" --locked --inside-session "$@" || status=$?
    elif [ -n "$nokeyring" ]; then
        dbus-run-session -- "$0" --no-keyring --inside-session "$@" || status=$?
    else
        dbus-run-session -- "$0" --inside-session "$@" || status=$?
    fi
    exit "$status"
fi
shift

secrets_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}

wait_for_secrets() {
    i=0
    while [ $i -lt 100 ]; do
        secrets_owned && return 0
        i=$((i + 1))
        sleep 0.1
    done
    fail "gnome-keyring-daemon started but no Secret Service appeared on the session bus"
}

secrets_pid() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
        awk '/uint32/ { print $2 }'
}

# The password on standard input creates the login keyring (the default collection) unlocked; a
# line with an empty password gives a keyring without one. The daemon reads the input whole, so
# the password is given without an end of line.
if [ -n "$locked" ]; then
    env_out="$(printf '%s' "$BREVANO_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets 2>&1)" ||
        fail "gnome-keyring-daemon could not start: $env_out"
elif [ -n "$nokeyring" ]; then
    # Started without a password the daemon makes no login keyring: there is no default one.
    env_out="$(gnome-keyring-daemon --start --components=secrets 2>&1)" ||
        fail "gnome-keyring-daemon could not start: $env_out"
else
    env_out="$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets 2>&1)" ||
        fail "gnome-keyring-daemon could not start: $env_out"
fi
wait_for_secrets
pid="$(secrets_pid)"

if [ -n "$locked" ]; then
    # Started again without the password, the daemon finds the login keyring on disk, locked.
    [ -n "$pid" ] || fail "no process id for the Secret Service"
    kill "$pid"
    i=0
    while secrets_owned; do
        i=$((i + 1))
        [ $i -lt 100 ] || fail "gnome-keyring-daemon did not stop"
        sleep 0.1
    done
    env_out="$(gnome-keyring-daemon --start --components=secrets 2>&1)" ||
        fail "gnome-keyring-daemon could not start again: $env_out"
    wait_for_secrets
    pid="$(secrets_pid)"
fi

mode=open
[ -n "$locked" ] && mode=locked
[ -n "$nokeyring" ] && mode=none
export BREVANO_SYSTEM_KEYRING_TEST=1 BREVANO_KEYRING_PID="$pid" BREVANO_KEYRING_MODE="$mode"
status=0
if [ -n "${BREVANO_PROGRAM_G_DEBUG+set}" ]; then
    G_DEBUG="$BREVANO_PROGRAM_G_DEBUG" "$@" || status=$?
else
    "$@" || status=$?
fi
if [ -n "$pid" ]; then
    # A test may have stopped the daemon; it must end either way.
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
fi
exit "$status"
