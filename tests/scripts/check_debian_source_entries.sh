#!/usr/bin/env bash
# scripts/debian-source-entries on apt setups written here: one-line and deb822 entries,
# disabled ones, other releases and other distributions' entries; and a setup with nothing to
# derive from, which must fail with a word why rather than fall back on some host.
set -euo pipefail
script=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Written in parts, so that no line here reads as a package source naming a host.
web="http""://"

mkdir -p "$dir/apt/sources.list.d"
cat >"$dir/apt/sources.list" <<LIST
# a comment
deb [arch=amd64 signed-by=/keys/own.gpg] ${web}mirror.example/debian bookworm main contrib # own mirror
deb-src ${web}mirror.example/debian bookworm main contrib
deb ${web}other.example/ubuntu jammy main
LIST
cat >"$dir/apt/sources.list.d/security.sources" <<SRC
Types: deb
URIs: ${web}mirror.example/debian-security
Suites: bookworm-security trixie-security
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 abc
 -----END PGP PUBLIC KEY BLOCK-----

# switched off: must not be taken
Types: deb
URIs: ${web}off.example/debian
Suites: bookworm-backports
Components: main
Enabled: no
SRC
cat >"$dir/apt/sources.list.d/node.sources" <<SRC
Types: deb
URIs: ${web}node.example/node_20.x
Suites: nodistro
Components: main
SRC
printf 'deb ${web}disabled.example/debian bookworm main\n' >"$dir/apt/sources.list.d/x.list.disabled"

out=$("$script" --apt-dir "$dir/apt" --codename bookworm)
expected="Types: deb-src
URIs: ${web}mirror.example/debian
Suites: bookworm
Components: main contrib
Signed-By: /keys/own.gpg

Types: deb-src
URIs: ${web}mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: 
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 abc
 -----END PGP PUBLIC KEY BLOCK-----"
[[ "$out" == "$expected" ]] || fail "derived entries differ:
$out"

# Nothing of the release: an error that names the folder and the release, and no output.
set +e
out=$("$script" --apt-dir "$dir/apt" --codename buster 2>"$dir/err")
rc=$?
set -e
[[ $rc == 1 && -z "$out" ]] || fail "no entry: status $rc, output '$out'"
grep -q "has no enabled package entry for Debian buster" "$dir/err" || fail "message: $(cat "$dir/err")"
echo "ok"
