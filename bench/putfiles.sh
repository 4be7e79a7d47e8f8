#!/usr/bin/env bash
# Put Files of many small source files against vsftpd on loopback, side by
# side with lftp mput of the same files in ASCII mode, active connections, in
# the same run. Prints the wall time of each and their ratio. Then Put Files
# of one large source file (300 MB by default; 0 skips it): wall time and peak
# memory, which stays flat because the file is sent a piece at a time.
#
#   bench/putfiles.sh [BUILD_DIR] [FILES] [LINES] [LARGE_MB]
#                     (defaults: build-bench, 1000, 200, 300)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${1:-$top/build-bench}
files=${2:-1000}
lines=${3:-200}
large_mb=${4:-300}
runs=5
source "$here/vsftpd-lib.sh"

build_cli "$top" "$build"

scratch=$(mktemp -d)
trap 'kill "${VSFTPD_PID:-0}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/root/BENCH" "$scratch/root/LFTP" "$scratch/work/BENCH/QRPGLESRC"
chmod 777 "$scratch/root/BENCH" "$scratch/root/LFTP"
src=$scratch/work/BENCH/QRPGLESRC
# The layout Get Files writes: MEMBER.RPGLE with CR LF line ends and MEMBER.TEXT beside it.
/usr/bin/python3 - "$src" "$files" "$lines" <<'PY'
import os, sys
folder, files, lines = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for f in range(files):
    member = f"ORD{f:05d}"
    with open(os.path.join(folder, member + ".RPGLE"), "wb") as out:
        for i in range(lines):
            out.write(f"     C     K{i:05d}      CHAIN     ORDHDR{f % 97:02d}"
                      f"               {i * 7 % 100:02d}  EVAL TOT = TOT + QTY{i % 9}\r\n"
                      .encode("ascii"))
    with open(os.path.join(folder, member + ".TEXT"), "wb") as out:
        out.write(f"Order entry {f} - it's generated\r\n".encode("ascii"))
PY
size=$(cat "$src"/*.RPGLE | wc -c)
start_vsftpd "$scratch/root" "$scratch/vsftpd.log"
export VELMORA_PASSWORD=bench

# measure NAME TARGET COMMAND...: one run into an empty TARGET folder (the
# server replaces existing files much more slowly than it creates new ones);
# keeps the best wall time (s) in NAME_wall.
measure() {
  local name=$1 target=$2 best
  shift 2
  find "$target" -mindepth 1 -delete
  /usr/bin/time -f "%e" -o "$scratch/time" "$@" >/dev/null 2>"$scratch/err" ||
    { cat "$scratch/err" >&2; exit 1; }
  read -r wall <"$scratch/time"
  eval "best=\${${name}_wall:-}"
  if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then eval "${name}_wall=$wall"; fi
}

# The paths in the order a file chooser returns them, one argument each.
mapfile -t sources < <(ls "$src"/*.RPGLE)
lftp_script="set ftp:passive-mode off; set ftp:port-ipv4 127.0.0.1; lcd $src; cd LFTP"
lftp_script+="; mput -a *.RPGLE; bye"
# The two tools take turns, so that both meet the same load on the machine.
for _ in $(seq $runs); do
  measure vput "$scratch/root/BENCH" "$cli" --host "127.0.0.1:$VSFTPD_PORT" --user anonymous \
    --work-dir "$scratch/work" putfiles BENCH QRPGLESRC "${sources[@]}"
  measure lput "$scratch/root/LFTP" lftp -u anonymous, -p "$VSFTPD_PORT" -e "$lftp_script" 127.0.0.1
done

# vsftpd stores an ASCII upload with LF line ends: each member must hold its
# file's lines exactly. lftp turns every LF it sends into CR LF, so its copies
# keep a CR per line; they are checked by count only.
/usr/bin/python3 - "$scratch/root/BENCH" "$scratch/root/LFTP" "$files" "${sources[@]}" <<'PY'
import os, sys
members, lftp, files, sources = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
for path in sources:
    member = os.path.basename(path)[: -len(".RPGLE")]
    with open(path, "rb") as local, open(os.path.join(members, "QRPGLESRC." + member), "rb") as host:
        if local.read().replace(b"\r\n", b"\n") != host.read():
            sys.exit(f"member {member} differs from its file")
if len(os.listdir(lftp)) != files:
    sys.exit("lftp did not send every file")
PY

ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }
echo "Put Files: $files files of $lines lines, $(awk "BEGIN{printf \"%.1f\", $size / 1048576}") MiB (best of $runs runs)"
printf '%-10s %12s %12s %12s\n' "" "velmora (s)" "lftp (s)" "time ratio"
printf '%-10s %12s %12s %12s\n' PutFiles "$vput_wall" "$lput_wall" "$(ratio "$vput_wall" "$lput_wall")"
echo "velmora also sends CRTLIB once and CRTSRCPF and CHGPFM (RCMD) per file; lftp sends STOR only."

[ "$large_mb" -gt 0 ] || exit 0
large=$scratch/large/BENCH/QRPGLESRC
mkdir -p "$large" "$scratch/root/LARGE"
chmod 777 "$scratch/root/LARGE"
line_count=$(/usr/bin/python3 - "$large/BIGSRC.RPGLE" "$large_mb" <<'PY'
import sys
path, megabytes = sys.argv[1], int(sys.argv[2])
line = b"     C                   EVAL      TOTALE = TOTALE + IMPORTO * QUANTITA    \r\n"
block = line * 4096
with open(path, "wb") as out:
    blocks = megabytes * 1000000 // len(block)
    for _ in range(blocks):
        out.write(block)
print(blocks * 4096)
PY
)
large_size=$(stat -c %s "$large/BIGSRC.RPGLE")
/usr/bin/time -f "%e %M" -o "$scratch/time" "$cli" --host "127.0.0.1:$VSFTPD_PORT" --user anonymous \
  --work-dir "$scratch/large" putfiles LARGE QRPGLESRC "$large/BIGSRC.RPGLE" >/dev/null 2>"$scratch/err" ||
  { cat "$scratch/err" >&2; exit 1; }
read -r large_wall large_peak <"$scratch/time"
stored=$(stat -c %s "$scratch/root/LARGE/QRPGLESRC.BIGSRC")
[ "$stored" -eq $((large_size - line_count)) ] || { echo "the large member holds $stored bytes" >&2; exit 1; }
echo "Put Files of one file of $(awk "BEGIN{printf \"%.0f\", $large_size / 1000000}") MB ($line_count lines):" \
  "$large_wall s, peak memory $(awk "BEGIN{printf \"%.1f\", $large_peak / 1024}") MiB"
