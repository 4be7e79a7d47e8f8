#!/usr/bin/env bash
# Get Files of many members over one connection against vsftpd on loopback,
# side by side with lftp mget of the same files in the same run. vsftpd
# answers the RCMD commands with errors, which Get Files ignores, so no member
# report comes back and the members are saved without extension. Prints the
# wall times, their ratio, and the control-connection commands per member
# after the first, counted from a traced run of each.
#
#   bench/getfiles.sh [BUILD_DIR] [MEMBERS] [LINES]   (defaults: build-bench, 1000, 200)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${1:-$top/build-bench}
members=${2:-1000}
lines=${3:-200}
runs=3
source "$here/vsftpd-lib.sh"

build_cli "$top" "$build"

scratch=$(mktemp -d)
trap 'kill "${VSFTPD_PID:-0}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/root/BENCH" "$scratch/work" "$scratch/lftp"
/usr/bin/python3 - "$scratch/root/BENCH" "$members" "$lines" "$scratch/members" <<'PY'
import sys
folder, members, lines, listing = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
with open(listing, "w") as names:
    for m in range(1, members + 1):
        name = f"M{m:05d}"
        names.write(name + "\n")
        with open(f"{folder}/QRPGLESRC.{name}", "w") as out:
            for i in range(1, lines + 1):
                out.write(f"     C                   EVAL      TOTALE{i % 97:02d} = TOTALE{i % 89:02d} + "
                          f"IMPORTO{m % 13:02d}\n")
PY
{
  echo "set ftp:passive-mode off"
  echo "set xfer:clobber on"
  echo "open -u anonymous, ftp://127.0.0.1:PORT"
  echo "cd BENCH"
  printf 'mget -a -O %s' "$scratch/lftp"
  sed 's/^/ QRPGLESRC./' "$scratch/members" | tr -d '\n'
  echo
  echo "quit"
} >"$scratch/lftp.script.in"

start_vsftpd "$scratch/root" "$scratch/vsftpd.log"
sed "s/PORT$/$VSFTPD_PORT/" "$scratch/lftp.script.in" >"$scratch/lftp.script"
export VELMORA_PASSWORD=bench

# measure NAME COMMAND...: best wall time (s) of the runs, with standard input
# from the member list.
measure() {
  local name=$1 best=""
  shift
  for _ in $(seq $runs); do
    /usr/bin/time -f "%e" -o "$scratch/time" "$@" <"$scratch/members" >/dev/null 2>"$scratch/err" ||
      { cat "$scratch/err" >&2; exit 1; }
    read -r wall <"$scratch/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then best=$wall; fi
  done
  eval "${name}_wall=$best"
}

# commands_per_member TRACE PREFIX: the control-connection commands in a
# dialogue trace (lines starting with PREFIX) after the RETR of the first
# member, per further member, and which commands they are.
commands_per_member() {
  sed -n "s/^$2//p" "$1" | awk -v members="$members" '
    { cmd[n++] = $0 }
    END {
      for (i = 0; i < n; i++) if (cmd[i] ~ /^RETR .*M00001$/) first = i
      for (i = first + 1; i < n; i++) {
        split(cmd[i], word, " ")
        if (word[1] == "QUIT") continue
        count++
        if (!(word[1] in seen)) { seen[word[1]] = 1; kinds = kinds (kinds == "" ? "" : ", ") word[1] }
      }
      printf "%.2f (%s)", count / (members - 1), kinds
    }'
}

measure velmora "$cli" --host "127.0.0.1:$VSFTPD_PORT" --user anonymous --work-dir "$scratch/work" \
  getfiles BENCH QRPGLESRC
measure lftp lftp -f "$scratch/lftp.script"
# One more run of each with the dialogue traced, for the command count.
"$cli" --trace --host "127.0.0.1:$VSFTPD_PORT" --user anonymous --work-dir "$scratch/work" \
  getfiles BENCH QRPGLESRC <"$scratch/members" 2>"$scratch/velmora.trace"
lftp -d -f "$scratch/lftp.script" 2>"$scratch/lftp.trace"
velmora_commands=$(commands_per_member "$scratch/velmora.trace" "> ")
lftp_commands=$(commands_per_member "$scratch/lftp.trace" "---> ")

while read -r name; do
  cmp -s <(sed 's/$/\r/' "$scratch/root/BENCH/QRPGLESRC.$name") "$scratch/work/BENCH/QRPGLESRC/$name" ||
    { echo "member $name differs from the host's file" >&2; exit 1; }
  cmp -s "$scratch/root/BENCH/QRPGLESRC.$name" "$scratch/lftp/QRPGLESRC.$name" ||
    { echo "lftp's $name differs from the host's file" >&2; exit 1; }
done <"$scratch/members"

echo "Get Files: $members members of $lines lines, one connection (best of $runs runs)"
printf '%-28s %12s %12s %12s\n' "" "velmora (s)" "lftp (s)" "time ratio"
printf '%-28s %12s %12s %12s\n' "Get Files / mget -a" "$velmora_wall" "$lftp_wall" \
  "$(awk "BEGIN{printf \"%.2f\", $velmora_wall / $lftp_wall}")"
echo "control commands per member after the first: velmora $velmora_commands, lftp $lftp_commands"
