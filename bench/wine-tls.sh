#!/usr/bin/env bash
# The cost of Schannel: velmora-cli.exe under Wine fetching a data member of
# LINES lines (286 MiB by default) from vsftpd on loopback with GetData over
# explicit TLS and with plain GetData, both in passive mode, in the same run.
# Wine's Schannel resumes no TLS session, so vsftpd runs with
# require_ssl_reuse=NO. Prints the best wall time of each and their ratio.
#
#   bench/wine-tls.sh [BUILD_DIR] [LINES]   (defaults: build-windows, 3000000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${1:-$top/build-windows}
lines=${2:-3000000}
runs=3
source "$here/vsftpd-lib.sh"

if [ ! -f "$build/cli/velmora-cli.exe" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target velmora-cli -j2 >/dev/null
fi
cli=$build/cli/velmora-cli.exe
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
trap 'kill "${VSFTPD_PID:-0}" 2>/dev/null || true; wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -p "$WINEPREFIX" "$scratch/root/BENCH" "$scratch/work"
chmod 777 "$scratch/root/BENCH"
wineserver -p
timeout 300 wineboot --init >/dev/null 2>&1

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$scratch/key.pem" -out "$scratch/cert.pem" \
  -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
VSFTPD_EXTRA=require_ssl_reuse=NO start_vsftpd "$scratch/root" "$scratch/vsftpd.log" \
  "$scratch/cert.pem" "$scratch/key.pem"
export VELMORA_PASSWORD=bench

/usr/bin/python3 - "$scratch/root/BENCH/BIG.BIG" "$lines" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "w", buffering=1 << 20) as out:
    for i in range(count):
        out.write(f"{i:09d} CUSTOMER {i % 9973:05d} VIA GIUSEPPE GARIBALDI {i % 397:03d} 00100 ROMA RM IT "
                  f"{i * 7 % 1000000:07d} {i % 13:02d} EUR 000000000{i % 10} 0000\n")
PY
size=$(stat -c %s "$scratch/root/BENCH/BIG.BIG")
work="Z:${scratch//\//\\}\\work"
ca="Z:${scratch//\//\\}\\cert.pem"

# measure NAME COMMAND...: the best wall time (s) of the runs.
measure() {
  local name=$1 best=""
  shift
  for _ in $(seq $runs); do
    /usr/bin/time -f "%e" -o "$scratch/time" "$@" >/dev/null 2>"$scratch/err" ||
      { cat "$scratch/err" >&2; exit 1; }
    read -r wall <"$scratch/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then best=$wall; fi
  done
  eval "${name}_wall=$best"
}

measure plain "$wine" "$cli" --host "127.0.0.1:$VSFTPD_PORT" --user anonymous --work-dir "$work" \
  --passive --no-tls getdata BENCH BIG
cp "$scratch/work/BENCH/BIG.DATA" "$scratch/plain.DATA"
measure tls "$wine" "$cli" --host "127.0.0.1:$VSFTPD_PORT" --user anonymous --work-dir "$work" \
  --passive --tls --ca-file "$ca" getdata BENCH BIG
cmp -s "$scratch/plain.DATA" "$scratch/work/BENCH/BIG.DATA" ||
  { echo "GetData over TLS and plain GetData fetched different files" >&2; exit 1; }

echo "Data member under Wine: $lines lines, $(awk "BEGIN{printf \"%.1f\", $size / 1048576}") MiB on the host (best of $runs runs)"
printf '%-14s %10s\n' "" "time (s)"
printf '%-14s %10s\n' "GetData" "$plain_wall"
printf '%-14s %10s\n' "GetData TLS" "$tls_wall"
printf '%-14s %10s\n' "ratio" "$(awk "BEGIN{printf \"%.2f\", $tls_wall / $plain_wall}")"
