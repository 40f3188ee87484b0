#!/usr/bin/env bash
# Times the programs as users run them: whole processes on a generated log, page cache warm,
# best of N runs each, beside `cat` for the speed of the disk cache itself. Builds nothing:
# the programs come from build/bin (or BIN=...).
#
#   bench/whole_process.sh [SIZE_MB...]        default: 300
#
# For each size it generates a log with gen_kiss into a scratch folder (TMPDIR, /tmp), then
# prints a table and appends its rows to bench/whole_process.csv (or CSV=...):
#   size_mb,beacons,measure,seconds,peak_kb
# The plain log is also exported with the satellite's geometry and Doppler (csv-geometry,
# from an element set written here), and a week of passes is predicted (predict-168h).
# Then the same for a log of `gen_kiss --mix noisy` (random beacon bytes with escapes, fewer
# timestamps, other frames up to 600 bytes), without the window; its measures end in -noisy.
# Environment: BIN (programs), RUNS (default 5), CSV (rows file), KEEP=1 keeps the logs.
set -euo pipefail
cd "$(dirname "$0")/.."

bin=${BIN:-build/bin}
runs=${RUNS:-5}
csv=${CSV:-bench/whole_process.csv}
sizes=("$@")
((${#sizes[@]} > 0)) || sizes=(300)

for program in gen_kiss velmira-cli velmira-decoder; do
    [[ -x "$bin/$program" ]] || { echo "whole_process.sh: $bin/$program is missing; build first" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "whole_process.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmira-bench.XXXXXX")
cleanup() { [[ "${KEEP:-0}" == 1 ]] || rm -rf "$work"; }
trap cleanup EXIT

# The window's settings live in the scratch folder, with the Plots window on four panes, so
# that the user's own settings neither change a figure nor are changed.
mkdir -p "$work/config/velmira-decoder"
printf '[Plots]\npanes=line:0, line:2, points:3, bars:12\n' \
    > "$work/config/velmira-decoder/velmira-decoder.ini"

[[ -f "$csv" ]] || echo "size_mb,beacons,measure,seconds,peak_kb" > "$csv"

# An element set without drag, so that the model holds over the years a large log spans, and a
# station, for the CSV with the satellite's geometry and Doppler and for --predict.
printf '%s\n' "VELMIRA-BENCH" \
    "1 99901U 24001A   24065.40000000  .00000000  00000-0  00000-0 0  9996" \
    "2 99901  97.4012 120.2210 0012045  90.1234 270.0101 15.20412345  1236" > "$work/velmira.tle"
orbit=(--tle "$work/velmira.tle" --station 50.08,14.42,300)

# best SECONDS and the peak KB of that run, of $runs runs of the command.
best_of() {
    local best="" peak="" t m
    for ((i = 0; i < runs; i++)); do
        # /usr/bin/time gives the peak memory; its seconds have two digits only, so the
        # wall time is taken around it (its own start costs about a millisecond).
        local start end
        start=$(date +%s%N)
        /usr/bin/time -o "$work/time.out" -f "%M" "$@" > /dev/null 2>&1
        end=$(date +%s%N)
        m=$(tail -n 1 "$work/time.out")
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
        if [[ -z "$best" ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$t
            peak=$m
        fi
    done
    echo "$best $peak"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'; }
rate() { awk -v n="$1" -v s="$2" -v d="$3" 'BEGIN { if (s > 0) printf "%.2f %s", n / s, d; else print "-" }'; }

for size in "${sizes[@]}"; do
    log="$work/pass-$size.kss"
    summary=$("$bin/gen_kiss" --size-mb "$size" -o "$log")
    bytes=$(stat -c %s "$log")
    beacons=$(echo "$summary" | sed -n 's/.*: \([0-9]*\) beacons.*/\1/p')
    cat "$log" > /dev/null  # warm the page cache

    read -r t_cat m_cat <<< "$(best_of cat "$log")"
    read -r t_sum m_sum <<< "$(best_of "$bin/velmira-cli" --summary "$log")"
    read -r t_csv m_csv <<< "$(best_of "$bin/velmira-cli" --csv "$work/out.csv" "$log")"
    read -r t_geo m_geo <<< "$(best_of "$bin/velmira-cli" --csv "$work/out.csv" "${orbit[@]}" \
        --frequency 437.525 "$log")"
    read -r t_pred m_pred <<< "$(best_of "$bin/velmira-cli" --predict 168 \
        --from "2024-03-05 00:00:00" "${orbit[@]}")"
    read -r t_json m_json <<< "$(best_of "$bin/velmira-cli" --jsonl "$work/out.jsonl" "$log")"
    read -r t_lp m_lp <<< "$(best_of "$bin/velmira-cli" --influx "$work/out.lp" "$log")"
    rm -f "$work/out.jsonl" "$work/out.lp"
    read -r t_win m_win <<< "$(best_of env VELMIRA_QUIT_AFTER_LOAD=1 XDG_CONFIG_HOME="$work/config" \
        QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$bin/velmira-decoder" "$log")"
    # The same load, then the "Plots" window opened on four panes and painted.
    read -r t_plots m_plots <<< "$(best_of env VELMIRA_QUIT_AFTER_LOAD=plots \
        XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
        "$bin/velmira-decoder" "$log")"

    gb=$(awk -v b="$bytes" 'BEGIN { print b / 1e9 }')
    mbeacons=$(awk -v n="$beacons" 'BEGIN { print n / 1e6 }')
    echo
    echo "Log: $size MiB ($bytes bytes), $beacons beacons; best of $runs; $(nproc) cores," \
        "load $(cut -d' ' -f1-3 /proc/loadavg)"
    printf '| %-30s | %9s | %18s | %8s | %11s |\n' "Measure" "Seconds" "Rate" "× cat" "Peak memory"
    printf '|%s|%s|%s|%s|%s|\n' "--------------------------------" "-----------" \
        "--------------------" "----------" "-------------"
    row() { printf '| %-30s | %9s | %18s | %8s | %8s MB |\n' "$1" "$2" "$3" "$4" "$(($5 / 1024))"; }
    row "cat" "$t_cat" "$(rate "$gb" "$t_cat" GB/s)" "1.0" "$m_cat"
    row "velmira-cli --summary" "$t_sum" "$(rate "$gb" "$t_sum" GB/s)" "$(ratio "$t_sum" "$t_cat")" "$m_sum"
    row "velmira-cli --csv FILE" "$t_csv" "$(rate "$mbeacons" "$t_csv" "M rec/s")" \
        "$(ratio "$t_csv" "$t_cat")" "$m_csv"
    row "--csv FILE, geometry, Doppler" "$t_geo" "$(rate "$mbeacons" "$t_geo" "M rec/s")" \
        "$(ratio "$t_geo" "$t_cat")" "$m_geo"
    row "velmira-cli --predict 168" "$t_pred" "-" "-" "$m_pred"
    row "velmira-cli --jsonl FILE" "$t_json" "$(rate "$mbeacons" "$t_json" "M rec/s")" \
        "$(ratio "$t_json" "$t_cat")" "$m_json"
    row "velmira-cli --influx FILE" "$t_lp" "$(rate "$mbeacons" "$t_lp" "M rec/s")" \
        "$(ratio "$t_lp" "$t_cat")" "$m_lp"
    row "window: load until painted" "$t_win" "$(rate "$gb" "$t_win" GB/s)" \
        "$(ratio "$t_win" "$t_cat")" "$m_win"
    row "window: load, then Plots ×4" "$t_plots" "$(rate "$gb" "$t_plots" GB/s)" \
        "$(ratio "$t_plots" "$t_cat")" "$m_plots"
    {
        echo "$size,$beacons,cat,$t_cat,$m_cat"
        echo "$size,$beacons,summary,$t_sum,$m_sum"
        echo "$size,$beacons,csv,$t_csv,$m_csv"
        echo "$size,$beacons,csv-geometry,$t_geo,$m_geo"
        echo "$size,$beacons,predict-168h,$t_pred,$m_pred"
        echo "$size,$beacons,jsonl,$t_json,$m_json"
        echo "$size,$beacons,influx,$t_lp,$m_lp"
        echo "$size,$beacons,window,$t_win,$m_win"
        echo "$size,$beacons,window-plots4,$t_plots,$m_plots"
    } >> "$csv"
    rm -f "$log" "$work/out.csv"

    # The noisy mix, timed beside the plain log of the same run so that the two compare.
    summary=$("$bin/gen_kiss" --size-mb "$size" --mix noisy -o "$log")
    bytes=$(stat -c %s "$log")
    beacons=$(echo "$summary" | sed -n 's/.*: \([0-9]*\) beacons.*/\1/p')
    cat "$log" > /dev/null

    read -r t_cat m_cat <<< "$(best_of cat "$log")"
    read -r t_sum m_sum <<< "$(best_of "$bin/velmira-cli" --summary "$log")"
    read -r t_csv m_csv <<< "$(best_of "$bin/velmira-cli" --csv "$work/out.csv" "$log")"

    gb=$(awk -v b="$bytes" 'BEGIN { print b / 1e9 }')
    mbeacons=$(awk -v n="$beacons" 'BEGIN { print n / 1e6 }')
    echo
    echo "Log: $size MiB noisy mix ($bytes bytes), $beacons beacons; best of $runs;" \
        "load $(cut -d' ' -f1-3 /proc/loadavg)"
    printf '| %-30s | %9s | %18s | %8s | %11s |\n' "Measure" "Seconds" "Rate" "× cat" "Peak memory"
    printf '|%s|%s|%s|%s|%s|\n' "--------------------------------" "-----------" \
        "--------------------" "----------" "-------------"
    row "cat" "$t_cat" "$(rate "$gb" "$t_cat" GB/s)" "1.0" "$m_cat"
    row "velmira-cli --summary" "$t_sum" "$(rate "$gb" "$t_sum" GB/s)" "$(ratio "$t_sum" "$t_cat")" "$m_sum"
    row "velmira-cli --csv FILE" "$t_csv" "$(rate "$mbeacons" "$t_csv" "M rec/s")" \
        "$(ratio "$t_csv" "$t_cat")" "$m_csv"
    {
        echo "$size,$beacons,cat-noisy,$t_cat,$m_cat"
        echo "$size,$beacons,summary-noisy,$t_sum,$m_sum"
        echo "$size,$beacons,csv-noisy,$t_csv,$m_csv"
    } >> "$csv"
    rm -f "$log" "$work/out.csv"
done
