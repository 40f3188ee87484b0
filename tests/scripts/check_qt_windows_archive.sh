#!/usr/bin/env bash
# scripts/build-qt-windows with VELMIRA_QT_WINDOWS_ARCHIVE on small archives made here: a good
# one is unpacked into the cache; one whose checksum does not match, and one without the
# complete marker, are refused and leave no cache behind.
set -euo pipefail
script=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

make_archive() { # NAME MARKER(0/1)
    rm -rf "$dir/make" && mkdir -p "$dir/make/qt-6.4.2-mingw64/bin"
    echo dll >"$dir/make/qt-6.4.2-mingw64/bin/Qt6Core.dll"
    [[ $2 == 1 ]] && touch "$dir/make/qt-6.4.2-mingw64/.velmira-complete"
    tar -C "$dir/make" -cJf "$dir/$1" qt-6.4.2-mingw64
    (cd "$dir" && sha256sum "$1" >"$1.sha256")
}
run() { # ARCHIVE -> status; output in $dir/out
    set +e
    VELMIRA_QT_WINDOWS="$dir/cache/qt-6.4.2-mingw64" VELMIRA_QT_WINDOWS_ARCHIVE="$1" \
        "$script" >"$dir/out" 2>&1
    status=$?
    set -e
}

make_archive good.tar.xz 1
make_archive tampered.tar.xz 1
echo extra >>"$dir/tampered.tar.xz"
run "$dir/tampered.tar.xz"
[[ $status == 1 ]] || fail "tampered archive: status $status"
grep -q "does not match its checksum" "$dir/out" || fail "tampered archive: $(cat "$dir/out")"
[[ ! -e "$dir/cache/qt-6.4.2-mingw64" ]] || fail "tampered archive was unpacked"

make_archive partial.tar.xz 0
run "$dir/partial.tar.xz"
[[ $status == 1 && ! -e "$dir/cache/qt-6.4.2-mingw64" ]] || fail "archive without marker: status $status"
grep -q "holds no complete" "$dir/out" || fail "archive without marker: $(cat "$dir/out")"

run "$dir/good.tar.xz"
[[ $status == 0 ]] || fail "good archive: status $status: $(cat "$dir/out")"
[[ -f "$dir/cache/qt-6.4.2-mingw64/.velmira-complete" && -f "$dir/cache/qt-6.4.2-mingw64/bin/Qt6Core.dll" ]] ||
    fail "good archive not unpacked into the cache"
[[ -z "$(find "$dir/cache" -maxdepth 1 -name '.unpack.*')" ]] || fail "staging folder left behind"
echo "ok"
