#!/usr/bin/env bash
# Usage: check_influx.sh VELMIRA_CLI SAMPLE_LOG
# The line protocol export against a real InfluxDB: starts influxd on a temporary folder and
# free loopback ports, writes velmira-cli's --influx of SAMPLE_LOG through the HTTP /write API,
# queries it back through /query and compares every point with the CSV export of the same log.
# Then a burst of beacons under one timestamp frame must come back whole, not as one point; two
# stations' logs of one file name (read apart and with --merge) and a log whose reception time
# steps back must give one point per CSV row, the stations' logs apart; and logs whose names
# hold a backslash or bytes that are not UTF-8, with an unshifted call sign, must be written
# whole, their names and source kept, their JSON Lines valid.
# Exits 77 (skipped) only when influxd is not installed; stops influxd whatever happens.
set -euo pipefail
cli=$1
log=$2

if ! command -v influxd >/dev/null; then
    echo "SKIP: influxd is not installed (scripts/deps installs Debian's package influxdb)"
    exit 77
fi

work=$(mktemp -d)
influxd_pid=
cleanup() {
    if [[ -n $influxd_pid ]]; then
        kill "$influxd_pid" 2>/dev/null || true
        wait "$influxd_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
http_port=$(free_port)
rpc_port=$(free_port)
cat >"$work/influxdb.conf" <<EOF
reporting-disabled = true
bind-address = "127.0.0.1:$rpc_port"
[meta]
  dir = "$work/meta"
[data]
  dir = "$work/data"
  wal-dir = "$work/wal"
  query-log-enabled = false
[monitor]
  store-enabled = false
[http]
  bind-address = "127.0.0.1:$http_port"
  log-enabled = false
EOF
influxd run -config "$work/influxdb.conf" >"$work/influxd.log" 2>&1 &
influxd_pid=$!
url=http://127.0.0.1:$http_port
for _ in $(seq 1 100); do
    curl -sf "$url/ping" >/dev/null && break
    if ! kill -0 "$influxd_pid" 2>/dev/null; then
        echo "FAIL: influxd did not start:" >&2
        cat "$work/influxd.log" >&2
        exit 1
    fi
    sleep 0.2
done
curl -sf "$url/ping" >/dev/null || {
    echo "FAIL: influxd does not answer on $url/ping" >&2
    exit 1
}
curl -sf -XPOST "$url/query" --data-urlencode "q=CREATE DATABASE velmira" >/dev/null

# The KISS framing and a beacon of the given TX packet count, for the logs written below.
cat >"$work/kisslog.py" <<'EOF'
def kiss(frame):
    return b"\xc0" + frame.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc") + b"\xc0"
def beacon(tx_packets):
    f = bytearray(75)
    f[1:7] = bytes(ord(c) << 1 for c in "CQ    ")
    f[8:14] = bytes(ord(c) << 1 for c in "QX0ZZ ")
    f[29:33] = tx_packets.to_bytes(4, "big")
    return bytes(f)
EOF
export PYTHONPATH="$work"

# A beacon repeats the time of the one before it: all three must stay apart in the database.
python3 - "$work/burst.kss" <<'EOF'
import sys
from kisslog import kiss, beacon
with open(sys.argv[1], "wb") as out:
    out.write(kiss(b"\x002024-03-05 10:15:30") + b"".join(kiss(beacon(n)) for n in (1, 2, 3)))
EOF

"$cli" --csv "$work/pass.csv" "$log"
"$cli" --influx "$work/pass.lp" "$log" "$work/burst.kss"
status=$(curl -s -o "$work/write.txt" -w '%{http_code}' -XPOST "$url/write?db=velmira" \
    --data-binary @"$work/pass.lp")
if [[ $status != 204 ]]; then
    echo "FAIL: /write answered $status: $(cat "$work/write.txt")" >&2
    exit 1
fi
curl -sf -G "$url/query" --data-urlencode "db=velmira" --data-urlencode "epoch=ns" \
    --data-urlencode "q=SELECT * FROM velmira_hk GROUP BY \"log\"" >"$work/query.json"

python3 - "$work/pass.csv" "$work/pass.lp" "$work/query.json" "$(basename "$log")" <<'EOF'
import datetime, json, sys
csv_path, lp_path, query_path, log_name = sys.argv[1:]
with open(csv_path, encoding="latin-1") as f:
    rows = [line.rstrip("\r\n").split(";")[:-1] for line in f][1:]
# The keys in the fields' order, which is the CSV's column order, from the first point.
with open(lp_path) as f:
    keys = [kv.split("=")[0] for kv in f.readline().split(" ")[1].split(",")]
series = {s["tags"]["log"]: s for s in json.load(open(query_path))["results"][0]["series"]}
failures = []
def points(name):
    s = series.get(name)
    if s is None:
        failures.append(f"no points of log {name}")
        return []
    return [dict(zip(s["columns"], v)) for v in s["values"]]
stored = points(log_name)
if len(stored) != len(rows):
    failures.append(f"{len(stored)} points of {log_name}, the CSV has {len(rows)} records")
for k, (row, point) in enumerate(zip(rows, stored), start=1):
    when = datetime.datetime.fromtimestamp(point["time"] // 10**9, datetime.timezone.utc)
    if when.strftime("%Y-%m-%d %H:%M:%S") != row[0]:
        failures.append(f"record {k}: time {when} in the database, {row[0]} in the CSV")
    if point["source"] != "QX0ZZ":
        failures.append(f"record {k}: source {point['source']!r}")
    for key, text in zip(keys, row[1:]):
        if point[key] != float(text):
            failures.append(f"record {k}: {key} is {point[key]} in the database, {text} in the CSV")
burst = points("burst.kss")
if [p["tx_packets"] for p in burst] != [1, 2, 3]:
    failures.append(f"the burst came back as {[p['tx_packets'] for p in burst]}, not [1, 2, 3]")
for line in failures[:20]:
    print("FAIL:", line, file=sys.stderr)
if failures:
    sys.exit(1)
print(f"{len(stored) + len(burst)} points written to InfluxDB and read back as the CSV has them")
EOF

# Writes the line protocol file $2 into a new database $1; fails the test on any answer but 204.
write_db() {
    curl -sf -XPOST "$url/query" --data-urlencode "q=CREATE DATABASE $1" >/dev/null
    local status
    status=$(curl -s -o "$work/write.txt" -w '%{http_code}' -XPOST "$url/write?db=$1" \
        --data-binary @"$2")
    if [[ $status != 204 ]]; then
        echo "FAIL: /write of $(basename "$2") answered $status: $(cat "$work/write.txt")" >&2
        exit 1
    fi
}
# Prints the answer of InfluxQL query $2 on database $1 as JSON.
query_db() {
    curl -sf -G "$url/query" --data-urlencode "db=$1" --data-urlencode "q=$2"
}
# The number of points of each log in database $1, as "log count" lines sorted by log.
counts_by_log() {
    query_db "$1" 'SELECT COUNT("mcu_temperature") FROM velmira_hk GROUP BY "log"' |
        python3 -c 'import json, sys
for s in json.load(sys.stdin)["results"][0].get("series", []):
    print(s["tags"]["log"], s["values"][0][1])' | LC_ALL=C sort
}
# The number of CSV rows velmira-cli writes for the arguments.
csv_rows() {
    "$cli" --csv - "$@" | tail -n +2 | wc -l
}
# Fails the test, saying what $1 is, unless $2 is $3.
expect() {
    if [[ $2 != "$3" ]]; then
        printf 'FAIL: %s:\n  got      %s\n  expected %s\n' "$1" "${2//$'\n'/ | }" "${3//$'\n'/ | }" >&2
        exit 1
    fi
}

# Two stations' logs of one file name: copies of one log, as in the issue of two stations'
# folders, and two logs of the same times with other values, read one after the other and
# merged.
samples=$(dirname "$log")
mkdir -p "$work/copyA" "$work/copyB"
cp "$samples/pass1.kss" "$work/copyA/pass.kss"
cp "$samples/pass1.kss" "$work/copyB/pass.kss"
python3 - "$work" <<'EOF'
import os, sys
from kisslog import kiss, beacon
for station, first, count in (("stA", 1, 40), ("stB", 1001, 50)):
    os.mkdir(os.path.join(sys.argv[1], station))
    with open(os.path.join(sys.argv[1], station, "pass.kss"), "wb") as out:
        for n in range(count):
            stamp = f"2024-03-05 10:{15 + n // 12:02}:{n % 12 * 5:02}".encode()
            out.write(kiss(b"\x00" + stamp) + kiss(beacon(first + n)))
EOF
for mode in copies apart merged; do
    args=("$work/stA/pass.kss" "$work/stB/pass.kss")
    [[ $mode == copies ]] && args=("$work/copyA/pass.kss" "$work/copyB/pass.kss")
    [[ $mode == merged ]] && args=(--merge "${args[@]}")
    "$cli" --influx "$work/$mode.lp" "${args[@]}"
    write_db "$mode" "$work/$mode.lp"
    total=$(counts_by_log "$mode" | awk '{ n += $2 } END { print n }')
    expect "points of the two stations' logs ($mode)" "$total" "$(csv_rows "${args[@]}")"
done
expect "points of each station's log" "$(counts_by_log apart)" "stA/pass.kss 40"$'\n'"stB/pass.kss 50"

# Two logs of the same times joined, as two passes' logs by cat or a station's clock set back:
# the reception time steps back to times that have points.
cat "$work/stA/pass.kss" "$work/stB/pass.kss" >"$work/joined.kss"
"$cli" --influx "$work/joined.lp" "$work/joined.kss"
write_db joined "$work/joined.lp"
expect "points of a log whose time steps back" "$(counts_by_log joined)" \
    "joined.kss $(csv_rows "$work/joined.kss")"

# Names that break a line unless escaped as InfluxDB reads them, and a call sign written plain.
python3 - "$work/names" <<'EOF'
import os, sys
folder = os.fsencode(sys.argv[1])
os.mkdir(folder)
from kisslog import kiss
f = bytearray(75)
f[1:7] = bytes(ord(c) << 1 for c in "CQ    ")
f[8:15] = b"QX0ZZ \x03"  # unshifted, SSID 3
log = kiss(b"\x002024-03-05 10:15:30") + kiss(bytes(f))
for name in (b"trail\\", b"back\\slash.kss", b"a b,c=d\\,e.kss", b"caf\xe9.kss"):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(log)
EOF
"$cli" --influx "$work/names.lp" --jsonl "$work/names.jsonl" "$work/names"/*
write_db names "$work/names.lp"
expect "logs with names to escape" "$(counts_by_log names)" \
    'a b,c=d\,e.kss 1'$'\n''back\slash.kss 1'$'\n'$'caf\xef\xbf\xbd.kss 1\ntrail? 1'
expect "their source" "$(query_db names 'SHOW TAG VALUES FROM velmira_hk WITH KEY = "source"' |
    python3 -c 'import json, sys
print([v[1] for v in json.load(sys.stdin)["results"][0]["series"][0]["values"]])')" "['QX0ZZ']"
python3 - "$work/names.jsonl" <<'EOF'
import json, sys
with open(sys.argv[1], "rb") as f:
    got = sorted((o["log"], o["source"]) for o in (json.loads(line.decode()) for line in f))
want = [("a b,c=d\\,e.kss", "QX0ZZ"), ("back\\slash.kss", "QX0ZZ"),
        ("caf\ufffd.kss", "QX0ZZ"), ("trail\\", "QX0ZZ")]
if got != want:
    sys.exit(f"FAIL: the JSON Lines name the logs and sources {got}, not {want}")
EOF
echo "two stations' logs of one name, a log whose time steps back, names to escape:" \
    "one point per CSV row"
