#!/bin/sh
# Installs the build into a temporary prefix as `cmake --install` does for a user, checks what a
# desktop needs of it (desktop entry, AppStream metadata, every icon size, libraries found from the
# prefix alone, nothing of the tests), then starts the installed program with a fresh home, offscreen
# and on an X server of its own, waits for its own word that the main window is up and stops it as
# the desktop would (SIGTERM). Without a display the program must say so in one line and fail.
#   usage: check-install.sh <build folder> <application id> <icon size>...
set -eu

fail() {
    echo "check-install: $*" >&2
    exit 1
}

[ $# -ge 3 ] || fail "usage: check-install.sh <build folder> <application id> <icon size>..."
build="$1"
id="$2"
source="$(cd "$(dirname "$0")/../.." && pwd)"
shift 2
for tool in cmake desktop-file-validate appstreamcli ldd objdump readelf gzip dbus-run-session Xvfb xwininfo xprop pgrep; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool not found (run scripts/install-deps)"
done

tmp="$(mktemp -d)"
pid=""
xvfb=""
cleanup() {
    if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT
prefix="$tmp/prefix"

# Every folder and file of a fresh prefix that is not 755 / 644 (the prefix itself is named ".").
odd_modes() {
    find "$prefix" \( \( -type d ! -perm 0755 \) -o \( -type f ! -perm 0644 ! -perm 0755 \) \) -printf '%m %P\n' \
        | sed 's/ $/ ./'
}
# As the README says for a user: the program alone, stripped; then the library's developer files.
# Installed under a packager's tight umask, every user can still read and run what is installed.
(umask 027 && cmake --install "$build" --prefix "$prefix" --component Runtime --strip) >"$tmp/install.log" 2>&1 \
    || { cat "$tmp/install.log" >&2; fail "cmake --install --component Runtime failed"; }
odd="$(odd_modes)"
[ -z "$odd" ] || fail "installed under umask 027, these are not 755 / 644: $odd"
# The program is run (755); the library, as Debian's shared libraries, only read (644).
[ "$(stat -c %a "$prefix/bin/Brevano")" = 755 ] || fail "the program is $(stat -c %a "$prefix/bin/Brevano"), not 755"
[ "$(stat -L -c %a "$prefix/lib/brevano/libVandrelAnalytics.so.1")" = 644 ] || fail "the library is not 644"
# A prefix with a backslash is refused before anything is installed.
status=0
cmake --install "$build" --prefix "$tmp/back\\slash" --component Runtime >"$tmp/refused.log" 2>&1 || status=$?
# CMake wraps the message at its own width, wherever the long temporary path puts the break.
[ "$status" -ne 0 ] && tr -s ' \n' '  ' <"$tmp/refused.log" | grep -q "holds a backslash" \
    || { cat "$tmp/refused.log" >&2; fail "a prefix with a backslash was not refused with the project's sentence"; }
[ -z "$(find "$tmp" -maxdepth 1 -name 'back*')" ] || fail "a refused prefix left folders: $(find "$tmp" -maxdepth 1 -name 'back*')"
[ ! -e "$prefix/include" ] || fail "the Runtime component installed developer files: $(ls "$prefix/include")"
(umask 027 && cmake --install "$build" --prefix "$prefix" --component Development) >>"$tmp/install.log" 2>&1 \
    || { cat "$tmp/install.log" >&2; fail "cmake --install --component Development failed"; }
odd="$(odd_modes)"
[ -z "$odd" ] || fail "the development files installed under umask 027, these are not 755 / 644: $odd"

# Only the program goes into bin; tests, benchmarks and the gallery are never installed.
[ "$(ls "$prefix/bin")" = "Brevano" ] || fail "bin holds more than Brevano: $(ls "$prefix/bin" | tr '\n' ' ')"
if find "$prefix" -name 'test_*' -o -name 'bench_*' -o -name '*gallery*' | grep -q .; then
    fail "test programs were installed: $(find "$prefix" -name 'test_*' -o -name 'bench_*' -o -name '*gallery*')"
fi

entry="$prefix/share/applications/$id.desktop"
[ -f "$entry" ] || fail "no desktop entry $id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qx "Exec=$prefix/bin/Brevano" "$entry" || fail "the entry does not start the installed program: $(grep '^Exec=' "$entry")"
grep -qx "Icon=$id" "$entry" || fail "the entry's icon is not $id"

# Any prefix the desktop can name reads back as the program's path through GLib, whose reading of the
# entry's escapes is strict: spaces, quotes, a dollar, backquotes and a percent sign.
odd="$tmp/odd prefix \$HOME \"q\" \`b\` it's 100%"
cmake -DTEMPLATE="$source/packaging/brevano.desktop.in" -DBREVANO_APP_ID="$id" -DBINDIR=bin -DDATADIR=share \
    -DWORK="$tmp/entry" -DCMAKE_INSTALL_PREFIX="$odd" -P "$source/packaging/InstallDesktopEntry.cmake" >"$tmp/entry.log" 2>&1 \
    || { cat "$tmp/entry.log" >&2; fail "the desktop entry cannot be written for the prefix $odd"; }
desktop-file-validate "$odd/share/applications/$id.desktop" || fail "desktop-file-validate rejects the entry for $odd"
/usr/bin/python3 - "$odd/share/applications/$id.desktop" "$odd/bin/Brevano" <<'PY' || fail "GLib reads the entry for $odd otherwise: $(grep '^Exec=' "$odd/share/applications/$id.desktop")"
import sys
from gi.repository import GLib
entry = GLib.KeyFile()
entry.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
ok, argv = GLib.shell_parse_argv(entry.get_string("Desktop Entry", "Exec").replace("%%", "%"))
sys.exit(0 if argv == [sys.argv[2]] else 1)
PY

metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "no metadata $id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"

icons="$prefix/share/icons/hicolor"
[ -s "$icons/scalable/apps/$id.svg" ] || fail "no scalable icon"
for size in "$@"; do
    png="$icons/${size}x${size}/apps/$id.png"
    [ -s "$png" ] || fail "no ${size}x${size} icon"
    # Width and height are the IHDR chunk's first two 32-bit big-endian numbers.
    dims="$(od -An -j16 -N8 -tu1 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')"
    [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done

# The man page and the Debian documents come along.
[ -s "$prefix/share/man/man1/Brevano.1.gz" ] || fail "no man page Brevano.1.gz"
gzip -t "$prefix/share/man/man1/Brevano.1.gz" || fail "the man page is not gzip"
[ -s "$prefix/share/doc/brevano/changelog.gz" ] || fail "no changelog.gz"
[ -s "$prefix/share/doc/brevano/copyright" ] || fail "no copyright file"

# The library is private to the program: in a folder of its own, not in the lib folder itself.
program="$prefix/bin/Brevano"
[ -f "$prefix/lib/brevano/libVandrelAnalytics.so.1" ] || fail "VandrelAnalytics is not in lib/brevano: $(find "$prefix" -name 'libVandrelAnalytics*')"
if ls "$prefix"/lib/libVandrelAnalytics* >/dev/null 2>&1; then
    fail "VandrelAnalytics is also in the public lib folder"
fi
runpath="$(objdump -p "$program" | awk '$1 == "RUNPATH" || $1 == "RPATH" { print $2 }')"
[ "$runpath" = '$ORIGIN/../lib/brevano' ] || fail "the program's run path is '$runpath', not \$ORIGIN/../lib/brevano"
# Installed stripped (`--strip`): no symbol table and no debug information left in either file.
for elf in "$program" "$prefix/lib/brevano/libVandrelAnalytics.so.1"; do
    if readelf -S --wide "$elf" | grep -qE ' \.(symtab|debug_[a-z]+) '; then
        fail "$elf is not stripped"
    fi
    readelf -n "$elf" | grep -q "Build ID: [0-9a-f]\{40\}" || fail "$elf has no full-length build id"
done

# Debian's hardening: a strong stack protector and the C library's checked functions are called, and
# the code is built for control-flow protection (IBT and shadow stack; the linked program carries the
# mark only where the C library's start files do too, which Debian 12's do not).
readelf --dyn-syms --wide "$program" | grep -q ' __stack_chk_fail' || fail "the program has no stack protector"
readelf --dyn-syms --wide "$program" | grep -qE ' __[a-z0-9_]+_chk(@|$| )' || fail "the program calls no checked (fortified) function"
readelf -n "$build/app/CMakeFiles/Brevano.dir/main.cpp.o" | grep -q "x86 feature: IBT, SHSTK" \
    || fail "the program's code is not built for control-flow protection"

# The debug information names sources as the source tree lays them out, relative to a compilation
# folder of ".", whatever the build folder: so a debugger run in the source tree finds them.
units="$(readelf --debug-dump=info "$build/app/Brevano" 2>/dev/null | grep -E 'DW_AT_(name|comp_dir)' | grep -A1 -E ': app/main\.cpp$' | head -2)"
echo "$units" | grep -q ': app/main\.cpp$' && echo "$units" | grep -qE 'DW_AT_comp_dir +: (\(indexed string: 0x[0-9a-f]+\): )?\.$' \
    || fail "the debug information does not name app/main.cpp in the compilation folder '.': $units"

# The options answered without a display and before anything starts: a few lines, status 0, no
# settings written.
for option in --version --help; do
    status=0
    env -i HOME="$tmp/nohome" PATH=/usr/bin:/bin LANG=C.UTF-8 "$program" "$option" >"$tmp/option.out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { cat "$tmp/option.out" >&2; fail "$option ended with status $status"; }
    lines="$(wc -l <"$tmp/option.out")"
    [ "$lines" -ge 1 ] && [ "$lines" -le 15 ] || { cat "$tmp/option.out" >&2; fail "$option printed $lines lines"; }
    [ ! -e "$tmp/nohome" ] || fail "$option wrote into the home folder: $(find "$tmp/nohome")"
    [ "$option" != --version ] || grep -qx "Brevano [0-9][0-9.]* (build .*)" "$tmp/option.out" \
        || fail "--version says: $(cat "$tmp/option.out")"
done

# The library comes from the prefix through a relative run path, never from the build folder.
if objdump -p "$program" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "the installed program still looks in the build folder: $(objdump -p "$program" | grep -E 'R(UN)?PATH')"
fi
ldd "$program" >"$tmp/ldd.txt" 2>&1 || { cat "$tmp/ldd.txt" >&2; fail "ldd failed"; }
if grep -q "not found" "$tmp/ldd.txt"; then
    grep "not found" "$tmp/ldd.txt" >&2
    fail "the installed program misses libraries"
fi
grep -q "libVandrelAnalytics.so.1 => $prefix/" "$tmp/ldd.txt" || fail "VandrelAnalytics does not come from the prefix: $(grep Vandrel "$tmp/ldd.txt")"
[ -f "$prefix/include/VandrelAnalytics/VandrelAnalytics.h" ] || fail "no public headers in the development component"
# A project of someone else's finds the library through its package config alone.
mkdir "$tmp/user"
cat >"$tmp/user/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(user LANGUAGES CXX)
find_package(VandrelAnalytics 0.1 REQUIRED)
get_target_property(location VandrelAnalytics::VandrelAnalytics LOCATION)
if(NOT EXISTS "${location}")
  message(FATAL_ERROR "VandrelAnalytics::VandrelAnalytics names ${location}, which is not there")
endif()
CMAKE
cmake -S "$tmp/user" -B "$tmp/user/build" -DCMAKE_PREFIX_PATH="$prefix" >"$tmp/user.log" 2>&1 \
    || { cat "$tmp/user.log" >&2; fail "find_package(VandrelAnalytics) fails from the prefix"; }

# A fresh home, and every address the program reaches at start on a closed loopback port.
home="$tmp/home"
mkdir -p "$home/.config/Vandrel Studio/Brevano" "$home/.local/share" "$home/.cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
closed="http://127.0.0.1:9"
cat >"$home/.config/Vandrel Studio/Brevano/defaults.json" <<JSON
{"remoteConfig.url": "$closed/remote-config.json", "updates.minimumVersionURL": "$closed/app-version.json",
 "updates.lookupURL": "$closed/lookup", "analytics.serverURL": "$closed"}
JSON
# Only the sanitizer's settings come along (scripts/test --sanitize turns its leak check off).
fresh() {
    env -i ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
        HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$tmp/runtime" "$@"
}

# No display: one plain line naming both variables, no Qt plugin text, a failing status. A display
# named but not there (no X server listens on :65534) gets the same kind of line.
for display in "" ":65534"; do
    status=0
    if [ -n "$display" ]; then
        fresh DISPLAY="$display" "$program" >"$tmp/nodisplay.out" 2>&1 || status=$?
    else
        fresh "$program" >"$tmp/nodisplay.out" 2>&1 || status=$?
    fi
    [ "$status" -eq 1 ] || { cat "$tmp/nodisplay.out" >&2; fail "without a display (DISPLAY='$display') the status is $status, not 1"; }
    [ "$(wc -l <"$tmp/nodisplay.out")" -eq 1 ] || { cat "$tmp/nodisplay.out" >&2; fail "without a display (DISPLAY='$display') more than one line"; }
    grep -q "DISPLAY" "$tmp/nodisplay.out" && grep -q "WAYLAND_DISPLAY" "$tmp/nodisplay.out" \
        || { cat "$tmp/nodisplay.out" >&2; fail "the no-display line names neither variable"; }
    if grep -qi -e "plugin" -e "reinstall" "$tmp/nodisplay.out"; then
        cat "$tmp/nodisplay.out" >&2
        fail "the no-display line carries Qt's plugin text"
    fi
done

# Starts the installed program on a private session bus (a keyring of the fresh home's own comes up
# there) with the given settings, and waits for the program's own sign that its main window is
# shown; the bound only ends a run that never comes up.
start() {
    log="$tmp/run.log"
    : >"$log"
    fresh QT_LOGGING_RULES="brevano.start.info=true" "$@" \
        dbus-run-session -- sh -c 'echo $$ >"$1"; shift; exec "$@"' sh "$tmp/pid" "$program" >"$log" 2>&1 &
    session=$!
    waited=0
    until grep -q "main window shown" "$log"; do
        if ! kill -0 "$session" 2>/dev/null; then
            cat "$log" >&2
            fail "the installed program ($*) ended before its window came up"
        fi
        waited=$((waited + 1))
        [ "$waited" -le 1800 ] || { cat "$log" >&2; fail "the installed program ($*) did not come up within 3 minutes"; }
        sleep 0.1
    done
    pid="$(cat "$tmp/pid")"
}
# Stops it as the desktop's logout does; it must end with status 0.
stop() {
    kill -TERM "$pid"
    status=0
    wait "$session" || status=$?
    pid=""
    [ "$status" -eq 0 ] || { cat "$log" >&2; fail "the installed program ended with status $status after SIGTERM"; }
}

start QT_QPA_PLATFORM=offscreen
stop

# On an X server of its own: the main window's class is the entry's StartupWMClass (how the task bar
# matches the window to the entry), and the window carries an icon.
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$tmp/displayfd" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
# Xvfb writes its display number once it accepts clients.
read -r number <"$tmp/displayfd" || { cat "$tmp/xvfb.log" >&2; fail "Xvfb did not start"; }
# A first start whose launch id needs quoting (a space, as a launcher that puts the program's path
# in it makes) ends its launch feedback with a message the desktop can read, once its window is up.
listener="$build/tests/brevano_startup_listener"
[ -x "$listener" ] || fail "no $listener (build the tests)"
mkfifo "$tmp/first"
DISPLAY=":$number" "$listener" 120 >"$tmp/first" &
listening=$!
exec 4<"$tmp/first"
read -r ready <&4 || fail "the startup listener did not start"
[ "$ready" = "listening" ] || fail "the startup listener said '$ready'"
start DISPLAY=":$number" QT_QPA_PLATFORM=xcb DESKTOP_STARTUP_ID='/opt/my apps/Brevano "1"_TIME0'
read -r heard <&4 || true
exec 4<&-
wait "$listening" || true
[ "$heard" = 'remove: ID="/opt/my apps/Brevano \"1\"_TIME0"' ] || { cat "$log" >&2; fail "a first start with a launch id to quote did not end its feedback (heard: '$heard')"; }
wmclass="$(sed -n 's/^StartupWMClass=//p' "$entry")"
window="$(DISPLAY=":$number" xwininfo -root -children | grep -F "(\"Brevano\" \"$wmclass\")" | awk '{ print $1; exit }')"
[ -n "$window" ] || { DISPLAY=":$number" xwininfo -root -children >&2; fail "no window of class $wmclass"; }
DISPLAY=":$number" xprop -id "$window" _NET_WM_ICON | grep -q "Icon (32 x 32)" || fail "the window carries no icon"
# A second start from the menu hands over to this one and ends its own launch feedback: the
# desktop hears "remove" for the startup id it gave that start.
mkfifo "$tmp/heard"
DISPLAY=":$number" "$listener" 120 >"$tmp/heard" &
listening=$!
exec 4<"$tmp/heard"
read -r ready <&4 || fail "the startup listener did not start"
[ "$ready" = "listening" ] || fail "the startup listener said '$ready'"
status=0
fresh DISPLAY=":$number" QT_QPA_PLATFORM=xcb DESKTOP_STARTUP_ID="brevano-check_TIME0" "$program" >"$tmp/second.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$tmp/second.log" >&2; fail "the second start ended with status $status"; }
read -r heard <&4 || true
exec 4<&-
wait "$listening" || true
[ "$heard" = "remove: ID=brevano-check_TIME0" ] || { cat "$tmp/second.log" >&2; fail "the second start left its launch feedback running (heard: '$heard')"; }
# It left nothing running: the installed program runs once, as the first start.
running=0
for started in $(pgrep -x Brevano || true); do
    [ "$(readlink "/proc/$started/exe" 2>/dev/null)" = "$program" ] && running=$((running + 1))
done
[ "$running" -eq 1 ] || fail "after the second start the program runs $running times"
stop
kill "$xvfb"
wait "$xvfb" || true
xvfb=""
