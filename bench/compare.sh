#!/usr/bin/env bash
# Compares two builds of contort_bench on the same benchmarks in one run: the two binaries take
# turns, round after round, so a busy machine slows both alike; each benchmark's median over the
# rounds is compared.
#
#   bench/compare.sh BASELINE_BINARY CANDIDATE_BINARY [FILTER] [ROUNDS]
#
# FILTER is a --benchmark_filter regular expression (default BM_HeadlessFrame), ROUNDS the number
# of turns each binary takes (default 5). Prints, per benchmark, both medians and candidate /
# baseline, of the wall-clock time and of the main thread CPU time (steadier on a loaded machine).
set -euo pipefail

if [[ $# -lt 2 || $# -gt 4 ]]; then
    echo "usage: $0 BASELINE_BINARY CANDIDATE_BINARY [FILTER] [ROUNDS]" >&2
    exit 2
fi
baseline=$1 candidate=$2 filter=${3:-BM_HeadlessFrame} rounds=${4:-5}
for bin in "$baseline" "$candidate"; do
    [[ -x $bin ]] || { echo "$0: $bin is not an executable" >&2; exit 2; }
done
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "$0: ROUNDS must be a positive whole number, not '$rounds'" >&2; exit 2; }

out=$(mktemp -d "${TMPDIR:-/tmp}/contort-compare-XXXXXX")
trap 'rm -rf "$out"' EXIT

for ((i = 1; i <= rounds; ++i)); do
    for side in baseline candidate; do
        bin=$baseline
        [[ $side == candidate ]] && bin=$candidate
        "$bin" --benchmark_filter="$filter" --benchmark_out="$out/$side-$i.json" \
            --benchmark_out_format=json >/dev/null 2>"$out/$side-$i.err" ||
            { echo "$0: $bin failed in round $i:" >&2; cat "$out/$side-$i.err" >&2; exit 1; }
    done
    echo "round $i of $rounds done" >&2
done

python3 - "$out" "$rounds" <<'EOF'
import json, statistics, sys
folder, rounds = sys.argv[1], int(sys.argv[2])
times = {"baseline": {}, "candidate": {}}
for side in times:
    for i in range(1, rounds + 1):
        with open(f"{folder}/{side}-{i}.json") as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
                    continue
                times[side].setdefault(b["name"], []).append((b["real_time"], b["cpu_time"], b["time_unit"]))
names = [n for n in times["candidate"] if n in times["baseline"]]
if not names:
    sys.exit("no benchmark matched in both binaries")
print(f"medians of {rounds} rounds; ratio = candidate / baseline")
print(f"{'benchmark':34} {'real: baseline':>16} {'candidate':>12} {'ratio':>6}  {'cpu: baseline':>15} {'candidate':>12} {'ratio':>6}")
for n in names:
    unit = times["baseline"][n][0][2]
    row = f"{n:34}"
    for k in (0, 1):
        b, c = (statistics.median(t[k] for t in times[side][n]) for side in ("baseline", "candidate"))
        row += f" {b:13.3f} {unit:2} {c:9.3f} {unit:2} {c / b:6.3f} "
    print(row)
EOF
