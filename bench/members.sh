#!/usr/bin/env bash
# Get Files *ALL and the member list of a source file of many members against
# vsftpd on loopback in passive mode, at several member counts: wall time,
# user CPU and peak memory of velmora-cli for each. The member report, about
# 3 KiB a member as the substitute host prints it, lies where the host's work
# file would be (QTEMP/FILE1.FILE1), and a relay in front of vsftpd answers
# the RCMD commands (bench/rcmd_proxy.py). The report streams and its tables
# are indexed, so memory stays flat and CPU grows with the member count.
# User CPU swings with the machine's load, so Get Files *ALL is run once more
# under valgrind's callgrind, whose count of the instructions velmora-cli
# carries out does not: the count per member, and the growth per member
# between two sizes, show whether CPU grows linearly. Then 10 members change
# on the host and Get Files --changed-only fetches only those, against the
# record the full Get Files left (best of three runs from that same folder):
# its time as a share of the full one's.
#
#   bench/members.sh [BUILD_DIR] [COUNT ...]   (defaults: build-bench, 8192 32767)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${1:-$top/build-bench}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(8192 32767)
source "$here/vsftpd-lib.sh"

build_cli "$top" "$build"

scratch=$(mktemp -d)
trap 'kill "${VSFTPD_PID:-0}" "${PROXY_PID:-0}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
export VELMORA_PASSWORD=bench

# seed ROOT COUNT [CHANGED]: BENCH/QRPGLESRC.Mnnnnn of three lines each, and
# their report in the substitute host's Italian layout, blank print lines
# dropped as CPYSPLF drops them; the first CHANGED members (default none)
# have a fourth line and a later last source update.
seed() {
  PYTHONPATH="$top/hostsim" /usr/bin/python3 - "$1" "$2" "${3:-0}" <<'PY'
import datetime, os, sys, types
from velmora_hostsim import report

root, count, changed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(f"{root}/BENCH", exist_ok=True)
os.makedirs(f"{root}/QTEMP", exist_ok=True)
stamp = datetime.datetime(2026, 3, 14, 9, 30)
later = datetime.datetime(2026, 3, 15, 11, 0)
members = {}
for m in range(1, count + 1):
    name = f"M{m:05d}"
    lines = 4 if m <= changed else 3
    with open(f"{root}/BENCH/QRPGLESRC.{name}", "w") as out:
        out.write(f"     C                   EVAL      TOTALE = TOTALE + {m}\n" * lines)
    moment = later if m <= changed else stamp
    members[name] = types.SimpleNamespace(
        name=name, created=stamp, changed=moment, updated=moment,
        text=f"Programma di prova numero {m}", source_type="RPGLE",
        record_count=lambda lines=lines: lines)
library = types.SimpleNamespace(name="BENCH")
file = types.SimpleNamespace(name="QRPGLESRC", library=library, is_source=True,
                             member_names=lambda: list(members), member=members.__getitem__)
lines = report.member_report(file, "it", "BENCH", stamp)
with open(f"{root}/QTEMP/FILE1.FILE1", "w", encoding="latin-1") as out:
    out.writelines(line + "\n" for line in lines if line)
PY
}

# run NAME COMMAND...: one run, its wall time, user CPU and peak memory in
# NAME_wall, NAME_user and NAME_peak (MiB).
run() {
  local name=$1 wall user peak
  shift
  /usr/bin/time -f "%e %U %M" -o "$scratch/time" "$@" >"$scratch/out" 2>"$scratch/err" ||
    { cat "$scratch/err" >&2; exit 1; }
  read -r wall user peak <"$scratch/time"
  eval "${name}_wall=$wall ${name}_user=$user ${name}_peak=$(awk "BEGIN{printf \"%.1f\", $peak / 1024}")"
}

# instructions NAME COMMAND...: the instructions one run of COMMAND carries
# out, counted by callgrind, in NAME_instructions.
instructions() {
  local name=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >/dev/null 2>"$scratch/err" ||
    { cat "$scratch/err" >&2; exit 1; }
  eval "${name}_instructions=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$scratch/err")"
}

per_member=()
printf '%-8s %10s %-28s %10s %10s %14s\n' members "report" "" "wall (s)" "user (s)" "peak (MiB)"
for count in "${counts[@]}"; do
  root=$scratch/root-$count
  seed "$root" "$count"
  start_vsftpd "$root" "$scratch/vsftpd.log"
  coproc PROXY { exec /usr/bin/python3 "$here/rcmd_proxy.py" "$VSFTPD_PORT"; }
  read -r proxy_port <&"${PROXY[0]}"
  report_mib=$(awk "BEGIN{printf \"%.1f\", $(stat -c %s "$root/QTEMP/FILE1.FILE1") / 1048576}")
  work=$scratch/work-$count
  mkdir -p "$work"
  options=(--host "127.0.0.1:$proxy_port" --user anonymous --passive --work-dir "$work")
  run get "$cli" "${options[@]}" getfiles BENCH QRPGLESRC '*ALL'
  written=$(find "$work/BENCH/QRPGLESRC" -name '*.RPGLE' | wc -l)
  [ "$written" -eq "$count" ] || { echo "Get Files wrote $written members of $count" >&2; exit 1; }
  run list "$cli" "${options[@]}" members BENCH QRPGLESRC
  listed=$(wc -l <"$scratch/out")
  [ "$listed" -eq "$count" ] || { echo "members listed $listed of $count" >&2; exit 1; }
  printf '%-8s %6s MiB %-28s %10s %10s %14s\n' "$count" "$report_mib" "getfiles *ALL" \
    "$get_wall" "$get_user" "$get_peak"
  printf '%-8s %10s %-28s %10s %10s %14s\n' "" "" "members" "$list_wall" "$list_user" "$list_peak"
  seed "$root" "$count" 10
  # Best of three, each from the folder and record the full Get Files left.
  cp -a "$work" "$scratch/fetched"
  best=
  for _ in 1 2 3; do
    rm -rf "$work"
    cp -a "$scratch/fetched" "$work"
    run changed "$cli" "${options[@]}" getfiles BENCH QRPGLESRC '*ALL' --changed-only
    fetched=$(grep -c '^Fetching ' "$scratch/err" || true)
    [ "$fetched" -eq 10 ] || { echo "Get Files --changed-only fetched $fetched members of 10" >&2; exit 1; }
    if [ -z "$best" ] || awk "BEGIN{exit !($changed_wall < ${best%% *})}"; then
      best="$changed_wall $changed_user $changed_peak"
    fi
  done
  read -r changed_wall changed_user changed_peak <<<"$best"
  rm -rf "$scratch/fetched"
  printf '%-8s %10s %-28s %10s %10s %14s  %s\n' "" "" "getfiles --changed-only (10)" \
    "$changed_wall" "$changed_user" "$changed_peak" \
    "$(awk "BEGIN{printf \"%.1f%% of *ALL\", 100 * $changed_wall / $get_wall}")"
  seed "$root" "$count"
  rm -rf "$work/BENCH"
  instructions get "$cli" "${options[@]}" getfiles BENCH QRPGLESRC '*ALL'
  per_member+=("$count $get_instructions")
  kill "$PROXY_PID" "$VSFTPD_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$root" "$work"
done

echo
printf '%-8s %18s %18s %26s\n' members "instructions" "per member" "per member added since"
previous=
for entry in "${per_member[@]}"; do
  read -r count total <<<"$entry"
  growth=
  if [ -n "$previous" ]; then
    read -r last_count last_total <<<"$previous"
    growth=$(awk "BEGIN{printf \"%.0f (from %d)\", ($total - $last_total) / ($count - $last_count), $last_count}")
  fi
  printf '%-8s %18s %18s %26s\n' "$count" "$total" "$(awk "BEGIN{printf \"%.0f\", $total / $count}")" "$growth"
  previous=$entry
done
