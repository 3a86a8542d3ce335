#!/bin/sh
# Runs a command against a real Secret Service: a private D-Bus session with a fresh
# gnome-keyring-daemon whose login keyring is created and unlocked with an empty password. Every
# folder the daemon writes to is temporary, so the user's own keyring is never touched. Fails
# loudly when the daemon cannot be started.
#   usage: with-keyring.sh <program> [arguments...]
set -eu

fail() {
    echo "with-keyring: $*" >&2
    exit 1
}

if [ "${1:-}" != "--inside-session" ]; then
    [ $# -ge 1 ] || fail "usage: with-keyring.sh <program> [arguments...]"
    command -v dbus-run-session >/dev/null 2>&1 || fail "dbus-run-session not found (install the dbus package)"
    command -v gnome-keyring-daemon >/dev/null 2>&1 || fail "gnome-keyring-daemon not found (install gnome-keyring)"
    command -v dbus-send >/dev/null 2>&1 || fail "dbus-send not found (install the dbus package)"
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    mkdir -p "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/runtime"
    chmod 700 "$tmp/runtime"
    export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
    export XDG_RUNTIME_DIR="$tmp/runtime"
    # No display: the daemon must never try to show an unlock prompt.
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL || true
    status=0
    dbus-run-session -- "$0" --inside-session "$@" || status=$?
    exit "$status"
fi
shift

# A line with an empty password creates the login keyring (the default collection) unlocked.
env_out="$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets 2>&1)" ||
    fail "gnome-keyring-daemon could not start: $env_out"

owned=""
i=0
while [ $i -lt 100 ]; do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
        owned=yes
        break
    fi
    i=$((i + 1))
    sleep 0.1
done
[ -n "$owned" ] || fail "gnome-keyring-daemon started but no Secret Service appeared on the session bus"

pid="$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
    awk '/uint32/ { print $2 }')"

export BREVANO_SYSTEM_KEYRING_TEST=1
status=0
"$@" || status=$?
if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
fi
exit "$status"
