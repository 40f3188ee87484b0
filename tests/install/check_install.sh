#!/usr/bin/env bash
# Usage: check_install.sh CMAKE BUILD_DIR
# Installs the build into a temporary prefix and checks that it makes a desktop program: the
# three programs beside each other, the launcher, icons, KISS log type, software-centre
# description and man page in their places, each accepted by the desktop's own validators and
# naming the others consistently.
set -euo pipefail
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

id=org.velmira.Decoder
share=$prefix/share

# The window starts nconvert from its own folder first, so the three must stay together.
for program in velmira-decoder velmira-cli nconvert; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program is not an installed program"
done

# The commented limits file beside the programs, where they look for it first: it sets no
# limits, so it must read without a word and leave the summary as it was.
if [[ ! -f $prefix/bin/limits.ini ]]; then
    fail "missing bin/limits.ini"
else
    empty=$(mktemp)
    summary=$("$prefix/bin/velmira-cli" --limits "$prefix/bin/limits.ini" --summary "$empty" 2>&1)
    rm -f "$empty"
    [[ $summary != *limits.ini* && $summary != *Violations* ]] ||
        fail "the installed limits.ini is not read as empty: $summary"
fi

desktop=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml
mime=$share/mime/packages/$id.xml
man=$share/man/man1/velmira-cli.1
for f in "$desktop" "$metainfo" "$mime" "$man" "$share/icons/hicolor/scalable/apps/$id.svg"; do
    [[ -f $f ]] || fail "missing ${f#"$prefix"/}"
done

for size in 48 128; do
    png=$share/icons/hicolor/${size}x$size/apps/$id.png
    if [[ ! -f $png ]]; then
        fail "missing ${png#"$prefix"/}"
    elif ! file -b "$png" | grep -q "^PNG image data, $size x $size,"; then
        fail "${png#"$prefix"/} is not a ${size}x$size PNG: $(file -b "$png")"
    fi
done

if [[ -f $desktop ]]; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the launcher"
    grep -qx 'Exec=velmira-decoder %F' "$desktop" || fail "the launcher does not start velmira-decoder %F"
    grep -qx "Icon=$id" "$desktop" || fail "the launcher's icon is not $id"
    grep -q '^MimeType=.*application/x-kiss-log;' "$desktop" || fail "the launcher does not open KISS logs"
fi

if [[ -f $metainfo ]]; then
    appstreamcli validate --no-net "$metainfo" >/dev/null ||
        { appstreamcli validate --no-net "$metainfo" >&2; fail "appstreamcli rejects the description"; }
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the description does not launch $id.desktop"
    # The software centre shows the release of the programs it installs.
    version=$("$prefix/bin/velmira-cli" --version | awk '{print $2}')
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "the description's release is not velmira-cli's version $version"
fi

if [[ -f $mime ]]; then
    # The desktop's own compiler of the type database must accept the file and find .kss in it.
    db=$(mktemp -d)
    mkdir -p "$db/packages"
    cp "$mime" "$db/packages/"
    if ! update-mime-database "$db" >/dev/null 2>&1; then
        fail "update-mime-database rejects the KISS log type"
    elif ! grep -q '^application/x-kiss-log:\*\.kss$' "$db/globs"; then
        fail "the type database does not map *.kss to application/x-kiss-log"
    fi
    grep -q '<comment>KISS log</comment>' "$mime" || fail "the type's comment is not \"KISS log\""
    rm -rf "$db"
fi

if [[ -f $man ]]; then
    warnings=$(groff -man -ww -z "$man" 2>&1) || true
    [[ -z $warnings ]] || fail "groff warns about the man page: $warnings"
    # Every option the tool's own help lists is in the man page.
    for option in $("$prefix/bin/velmira-cli" --help | grep -o -- '^  --[a-z]*'); do
        grep -qF -- "${option//-/'\-'}" "$man" || fail "the man page leaves out $option"
    done
fi

if ((failures > 0)); then
    echo "$failures install check(s) failed" >&2
    exit 1
fi
echo "install tree under a temporary prefix checked"
