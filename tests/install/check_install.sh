#!/usr/bin/env bash
# Usage: check_install.sh CMAKE BUILD_DIR CPACK
# Installs the build into a temporary prefix and checks that it makes a desktop program: the
# three programs beside each other, the launcher, icons, KISS log type, software-centre
# description and man page in their places, each accepted by the desktop's own validators and
# naming the others consistently. Then builds the Debian package (as scripts/package does,
# into a temporary folder) and checks it with lintian, which must report no error.
set -euo pipefail
cmake=$1
build=$2
cpack=$3
prefix=$(mktemp -d)
debs=$(mktemp -d)
trap 'rm -rf "$prefix" "$debs"' EXIT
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

# The commented limits file is an example among the documents, not a file beside the programs
# that an upgrade would overwrite: it sets no limits, so it must read without a word and leave
# the summary as it was. The installed programs still find a limits file where README says:
# beside them first, then in the user's configuration folder, whose fields have the last word.
example=$share/doc/velmira-decoder/examples/limits.ini
[[ ! -e $prefix/bin/limits.ini ]] || fail "bin/limits.ini is installed beside the programs"
if [[ ! -f $example ]]; then
    fail "missing ${example#"$prefix"/}"
else
    empty=$(mktemp)
    summary=$("$prefix/bin/velmira-cli" --limits "$example" --summary "$empty" 2>&1)
    [[ $summary != *limits.ini* && $summary != *Violations* ]] ||
        fail "the installed limits.ini is not read as empty: $summary"
    "$prefix/bin/velmira-cli" --limits "$example" || fail "the installed limits.ini does not check as good"
    config=$(mktemp -d)
    mkdir -p "$config/velmira-decoder"
    printf '[MCU Temperature]\nred_high = 30 C\n' >"$config/velmira-decoder/limits.ini"
    printf '[PA Temperature]\nred_hihg = 1\n' >"$prefix/bin/limits.ini"
    said=$(VELMIRA_CONFIG_HOME=$config "$prefix/bin/velmira-cli" --summary "$empty" 2>&1 >/dev/null)
    [[ $said == *"$prefix/bin/limits.ini:2: unknown key"*"$config/velmira-decoder/limits.ini:2: bad number"* ]] ||
        fail "the installed velmira-cli does not read limits.ini beside it, then the user's: $said"
    rm -rf "$config" "$empty" "$prefix/bin/limits.ini"
fi

desktop=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml
mime=$share/mime/packages/$id.xml
man=$share/man/man1/velmira-cli.1
window_man=$share/man/man1/velmira-decoder.1
for f in "$desktop" "$metainfo" "$mime" "$man" "$window_man" "$share/icons/hicolor/scalable/apps/$id.svg"; do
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
    # The window's X11 class, its program name: the desktop ties the window to the launcher by it.
    grep -qx 'StartupWMClass=velmira-decoder' "$desktop" || fail "the launcher's StartupWMClass is not velmira-decoder"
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

# Every option a program's own help lists is in its man page, which groff reads without a
# warning. The window answers --help before it looks for a display.
for program in velmira-cli velmira-decoder nconvert; do
    page=$share/man/man1/$program.1
    [[ -f $page ]] || continue
    warnings=$(groff -man -ww -z "$page" 2>&1) || true
    [[ -z $warnings ]] || fail "groff warns about the man page of $program: $warnings"
    for option in $("$prefix/bin/$program" --help | grep -o -- '^  \(-[a-z], \)\?--[a-z]*' | grep -o -- '--[a-z]*'); do
        grep -qF -- "${option//-/'\-'}" "$page" || fail "the man page of $program leaves out $option"
    done
done

# The package: lintian checks it as Debian's archive would (a copyright file, a changelog,
# compressed man pages, stripped programs, ...). Warnings are allowed, errors are not.
if ! command -v lintian >/dev/null; then
    fail "lintian is not installed (scripts/deps installs it)"
elif ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$debs" >"$debs/cpack.log" 2>&1; then
    cat "$debs/cpack.log" >&2
    fail "cpack cannot build the Debian package"
else
    deb=("$debs"/velmira-decoder_*.deb)
    if ! report=$(lintian --fail-on error "${deb[0]}" 2>&1); then
        echo "$report" >&2
        fail "lintian reports errors in the package"
    fi
    # What `cmake --install` into a prefix of one's own leaves alone, the package must have.
    contents=$(dpkg-deb --contents "${deb[0]}")
    for f in usr/share/doc/velmira-decoder/copyright usr/share/doc/velmira-decoder/changelog.gz \
        usr/share/doc/velmira-decoder/examples/limits.ini \
        usr/share/man/man1/velmira-cli.1.gz usr/share/man/man1/velmira-decoder.1.gz \
        usr/share/man/man1/nconvert.1.gz; do
        grep -q " \./$f\$" <<<"$contents" || fail "the package lacks /$f"
    done
    # Nothing but programs in /usr/bin: a data file there is overwritten at each upgrade.
    ! grep -q " \./usr/bin/.*\.ini\$" <<<"$contents" || fail "the package puts a .ini file into /usr/bin"
fi

if ((failures > 0)); then
    echo "$failures install check(s) failed" >&2
    exit 1
fi
echo "install tree under a temporary prefix checked"
