#!/bin/sh
# Starts the real program offscreen with a fresh home, once for each kind of runtime folder a
# session may give it (none, one another user made, a link, one open to others, one too long for a
# socket, a read-only one), waits for its own word that the main window is up, and starts it a
# second time meanwhile: the second start must hand over (status 0, no window of its own, nothing
# about a Brevano that does not answer) and leave the first one running alone.
#   usage: second-start.sh <program>
set -eu

fail() {
    echo "second-start: $*" >&2
    exit 1
}

[ $# -eq 1 ] || fail "usage: second-start.sh <program>"
program="$1"
[ -x "$program" ] || fail "no program at $program"

tmp="$(mktemp -d)"
pid=""
holder=""
mounted=""
cleanup() {
    # Brevano's own runtime folder, wherever it was made.
    own="$(cat "$tmp/home/.cache/Vandrel Studio/Brevano/runtime-folder" 2>/dev/null || true)"
    case "$own" in */brevano-"$(id -u)"-??????) rm -rf "$own" ;; esac
    if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
    if [ -n "$holder" ]; then kill -KILL "$holder" 2>/dev/null || true; fi
    if [ -n "$mounted" ]; then umount "$mounted" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT
stranger=48611

home="$tmp/home"
mkdir -p "$home/.config/Vandrel Studio/Brevano" "$home/.local/share" "$home/.cache" "$tmp/t"
chmod 700 "$home" "$tmp/t"
closed="http://127.0.0.1:9"
cat >"$home/.config/Vandrel Studio/Brevano/defaults.json" <<JSON
{"remoteConfig.url": "$closed/remote-config.json", "updates.minimumVersionURL": "$closed/app-version.json",
 "updates.lookupURL": "$closed/lookup", "analytics.serverURL": "$closed"}
JSON

# `runtime` is the row's XDG_RUNTIME_DIR, or empty for none at all. The program takes the place of
# the (sub)shell that calls this, so its number is that shell's.
run() {
    if [ -n "$runtime" ]; then
        exec env -i ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" HOME="$home" PATH=/usr/bin:/bin \
            LANG=C.UTF-8 TMPDIR="$tmp/t" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
            XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$@"
    else
        exec env -i ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" HOME="$home" PATH=/usr/bin:/bin \
            LANG=C.UTF-8 TMPDIR="$tmp/t" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
            XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=offscreen "$@"
    fi
}

# One row: the first start comes up, a second start hands over, the first stops cleanly.
row() {
    name="$1"
    log="$tmp/first.log"
    : >"$log"
    run QT_LOGGING_RULES="brevano.start.info=true" "$program" >"$log" 2>&1 &
    pid=$!
    waited=0
    until grep -q "main window shown" "$log"; do
        kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; fail "$name: the first start ended before its window came up"; }
        waited=$((waited + 1))
        [ "$waited" -le 1800 ] || { cat "$log" >&2; fail "$name: the first start did not come up within 3 minutes"; }
        sleep 0.1
    done
    status=0
    (run "$program") >"$tmp/second.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { cat "$tmp/second.log" >&2; fail "$name: the second start ended with status $status"; }
    if grep -q -e "does not answer" -e "already starting" "$tmp/second.log"; then
        cat "$tmp/second.log" >&2
        fail "$name: the second start waited for the first or took it for one that hangs"
    fi
    kill -0 "$pid" 2>/dev/null || fail "$name: the first start ended with the second"
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    pid=""
    [ "$status" -eq 0 ] || { cat "$log" >&2; fail "$name: the first start ended with status $status after SIGTERM"; }
    echo "second-start: $name: handed over"
}

runtime=""
# What another user of the machine can put in the temporary folder first, where a start without a
# runtime folder looked before: Qt's own fallback folder, and a lock file under the old name, held.
if [ "$(id -u)" -eq 0 ]; then
    user="$(id -un)"
    mkdir -m 0777 "$tmp/t/runtime-$user"
    chown "$stranger:$stranger" "$tmp/t/runtime-$user"
    chmod 1777 "$tmp/t"
    planted="$tmp/t/brevano-$(id -u)-session-$(printf '' | sha256sum | cut -c1-24).lock"
    : >"$planted"
    chmod 0666 "$planted"
    chown "$stranger:$stranger" "$planted"
    # The holder itself, not a child it forks (which would outlive it).
    flock --no-fork "$planted" sleep 600 >/dev/null 2>&1 &
    holder=$!
    row "no runtime folder, another user's folder and lock in the temporary folder"
    kill "$holder" 2>/dev/null || true
    holder=""
    chmod 700 "$tmp/t"
else
    echo "second-start: SKIPPED another user's temporary files: only root can make them here"
fi

row "no runtime folder"

mkdir -p "$tmp/rt/good" "$tmp/rt/theirs" "$tmp/rt/open" "$tmp/rt/$(printf 'x%.0s' $(seq 1 100))"
chmod 700 "$tmp/rt/good" "$tmp/rt/theirs" "$tmp/rt"/xxxx*
chmod 755 "$tmp/rt/open"
ln -s "$tmp/rt/good" "$tmp/rt/link"

runtime="$tmp/rt/good"
row "the user's own runtime folder"
runtime="$tmp/rt/link"
row "a link to a folder"
runtime="$tmp/rt/open"
row "a runtime folder open to others"
runtime="$(echo "$tmp"/rt/xxxx*)"
row "a runtime folder too long for a socket"
if chown "$stranger:$stranger" "$tmp/rt/theirs" 2>/dev/null; then
    runtime="$tmp/rt/theirs"
    row "a runtime folder another user made"
else
    echo "second-start: SKIPPED a runtime folder another user made: no right to chown here"
fi
mkdir "$tmp/rt/readonly"
if mount -t tmpfs -o ro,size=64k,mode=0700 tmpfs "$tmp/rt/readonly" 2>/dev/null; then
    mounted="$tmp/rt/readonly"
    runtime="$tmp/rt/readonly"
    row "a read-only runtime folder"
    umount "$mounted"
    mounted=""
else
    echo "second-start: SKIPPED a read-only runtime folder: no right to mount here"
fi
