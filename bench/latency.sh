#!/usr/bin/env bash
# Get Files and Put Files of many members with the host at a distance: the
# substitute host holding every reply (velmora-hostsim --reply-delay), over one
# connection and over four, side by side in the same run with lftp moving the
# same members with four parallel transfers (mget -P 4, mput -P 4) against the
# same host. Checks that every way gives the same members, then prints the
# wall times and their ratios.
#
#   bench/latency.sh [BUILD_DIR] [MEMBERS] [DELAY_MS] [LINES]
#                    (defaults: build-bench, 1000, 20, 20)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${1:-$top/build-bench}
members=${2:-1000}
delay=${3:-20}
lines=${4:-20}
source "$here/vsftpd-lib.sh"

build_cli "$top" "$build"

scratch=$(mktemp -d)
trap 'kill "${HOST_PID:-0}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/root/BENCH/QRPGLESRC" "$scratch/root/LFTPPUT" "$scratch/one" "$scratch/four" \
  "$scratch/lftp"
# BENCH/QRPGLESRC in the host's store: source members with type and description.
/usr/bin/python3 - "$scratch/root/BENCH/QRPGLESRC" "$members" "$lines" "$scratch/members" <<'PY'
import json, sys
folder, members, lines, listing = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
attributes = {}
with open(listing, "w") as names:
    for m in range(1, members + 1):
        name = f"M{m:05d}"
        names.write(name + "\n")
        attributes[name] = {"srctype": "RPGLE", "text": f"Programma {m}"}
        with open(f"{folder}/{name}.MBR", "w") as out:
            for i in range(1, lines + 1):
                out.write(f"     C                   EVAL      TOTALE{i % 97:02d} = IMPORTO{m % 13:02d}\n")
with open(f"{folder}/file.json", "w") as out:
    json.dump({"type": "*SRC", "rcdlen": 112, "members": attributes}, out)
PY

/usr/bin/python3 "$top/hostsim/velmora-hostsim" --root "$scratch/root" --listen 127.0.0.1:0 \
  --user BENCH:bench --reply-delay "$delay" >"$scratch/host.out" 2>"$scratch/host.err" &
HOST_PID=$!
for _ in $(seq 100); do
  grep -q '^listening on ' "$scratch/host.out" && break
  sleep 0.1
done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$scratch/host.out")
[ -n "$port" ] || { cat "$scratch/host.err" >&2; echo "velmora-hostsim did not start" >&2; exit 1; }
export VELMORA_PASSWORD=bench

# timed NAME COMMAND...: the wall time (s) of one run into NAME_wall.
timed() {
  local name=$1
  shift
  /usr/bin/time -f "%e" -o "$scratch/time" "$@" >/dev/null 2>"$scratch/err" ||
    { cat "$scratch/err" >&2; exit 1; }
  read -r "${name}_wall" <"$scratch/time"
}

velmora=("$cli" --host "127.0.0.1:$port" --user BENCH)

# lftp_script FILE COMMAND: one lftp session against the host, plain FTP in
# active mode as velmora's.
lftp_script() {
  printf '%s\n' "set ftp:passive-mode off" "set ftp:ssl-allow no" "set xfer:clobber on" \
    "open -u BENCH,bench ftp://127.0.0.1:$port" "$2" "quit" >"$1"
}

timed get1 "${velmora[@]}" --work-dir "$scratch/one" getfiles BENCH QRPGLESRC '*ALL'
timed get4 "${velmora[@]}" --connections 4 --work-dir "$scratch/four" getfiles BENCH QRPGLESRC '*ALL'
lftp_script "$scratch/get.lftp" "mget -a -P 4 -O $scratch/lftp $(sed 's|^|BENCH/QRPGLESRC.|' \
  "$scratch/members" | tr '\n' ' ')"
timed getlftp lftp -f "$scratch/get.lftp"

diff -r "$scratch/one" "$scratch/four" >/dev/null ||
  { echo "Get Files over four connections differs from one" >&2; exit 1; }
while read -r name; do
  cmp -s <(sed 's/$/\r/' "$scratch/lftp/QRPGLESRC.$name") "$scratch/one/BENCH/QRPGLESRC/$name.RPGLE" ||
    { echo "lftp's $name differs from Get Files'" >&2; exit 1; }
done <"$scratch/members"

sources=("$scratch/one/BENCH/QRPGLESRC/"*.RPGLE)
timed put1 "${velmora[@]}" --work-dir "$scratch/one" putfiles PUTONE QRPGLESRC "${sources[@]}"
timed put4 "${velmora[@]}" --connections 4 --work-dir "$scratch/one" putfiles PUTFOUR QRPGLESRC "${sources[@]}"
lftp_script "$scratch/put.lftp" "mput -a -P 4 -O LFTPPUT $(printf '%s ' "$scratch/lftp/"QRPGLESRC.*)"
timed putlftp lftp -f "$scratch/put.lftp"

for library in PUTONE PUTFOUR; do
  while read -r name; do
    cmp -s "$scratch/root/BENCH/QRPGLESRC/$name.MBR" "$scratch/root/$library/QRPGLESRC/$name.MBR" ||
      { echo "member $name of $library differs from BENCH's" >&2; exit 1; }
  done <"$scratch/members"
done
while read -r name; do
  cmp -s "$scratch/root/BENCH/QRPGLESRC/$name.MBR" "$scratch/root/LFTPPUT/QRPGLESRC/$name.MBR" ||
    { echo "lftp's member $name differs from BENCH's" >&2; exit 1; }
done <"$scratch/members"

ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }
echo "Host ${delay} ms away (velmora-hostsim --reply-delay $delay), $members members of $lines lines, active mode"
printf '%-22s %10s %10s %10s %12s %12s\n' "" "1 conn (s)" "4 conn (s)" "lftp (s)" "4 / 1 conn" "4 conn/lftp"
printf '%-22s %10s %10s %10s %12s %12s\n' "Get Files / mget -P 4" "$get1_wall" "$get4_wall" \
  "$getlftp_wall" "$(ratio "$get4_wall" "$get1_wall")" "$(ratio "$get4_wall" "$getlftp_wall")"
printf '%-22s %10s %10s %10s %12s %12s\n' "Put Files / mput -P 4" "$put1_wall" "$put4_wall" \
  "$putlftp_wall" "$(ratio "$put4_wall" "$put1_wall")" "$(ratio "$put4_wall" "$putlftp_wall")"
