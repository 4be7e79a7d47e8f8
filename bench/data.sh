#!/usr/bin/env bash
# GetData and SetData of large data members against vsftpd on loopback, side
# by side with curl moving the same path in ASCII mode in the same run: a
# member of LINES lines (286 MiB by default) and one of 2 GiB, generated here
# and removed afterwards; for the first, also GetData over explicit TLS
# against curl --ssl-reqd on the same vsftpd, both in passive mode. Prints
# wall time and peak memory of each and their ratios; velmora-cli streams, so
# its memory must not grow with the member.
#
#   bench/data.sh [BUILD_DIR] [LINES]   (defaults: build-bench, 3000000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${1:-$top/build-bench}
lines=${2:-3000000}
runs=3
source "$here/vsftpd-lib.sh"

build_cli "$top" "$build"

scratch=$(mktemp -d)
trap 'kill "${VSFTPD_PID:-0}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/root/BENCH" "$scratch/work" "$scratch/curl"
chmod 777 "$scratch/root/BENCH"
# A certificate for the loopback address, trusted by both clients as their CA.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$scratch/key.pem" -out "$scratch/cert.pem" \
  -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
start_vsftpd "$scratch/root" "$scratch/vsftpd.log" "$scratch/cert.pem" "$scratch/key.pem"
url="ftp://127.0.0.1:$VSFTPD_PORT/BENCH"
export VELMORA_PASSWORD=bench

# generate PATH LINES: records of about 100 bytes, LF after each.
generate() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "w", buffering=1 << 20) as out:
    for i in range(count):
        out.write(f"{i:09d} CUSTOMER {i % 9973:05d} VIA GIUSEPPE GARIBALDI {i % 397:03d} 00100 ROMA RM IT "
                  f"{i * 7 % 1000000:07d} {i % 13:02d} EUR 000000000{i % 10} 0000\n")
PY
}

# measure NAME COMMAND...: best wall time (s) and the peak memory (KiB) of that run.
measure() {
  local name=$1 best="" best_rss=""
  shift
  for _ in $(seq $runs); do
    /usr/bin/time -f "%e %M" -o "$scratch/time" "$@" >/dev/null 2>"$scratch/err" ||
      { cat "$scratch/err" >&2; exit 1; }
    read -r wall rss <"$scratch/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then best=$wall best_rss=$rss; fi
  done
  eval "${name}_wall=$best ${name}_rss=$best_rss"
}

ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }
mib() { awk "BEGIN{printf \"%.1f\", $1 / 1024}"; }

# bench MEMBER_LINES [tls]: one member through both tools, both directions,
# and with tls GetData over TLS too; prints its rows.
bench() {
  local count=$1 tls=${2:-} size
  generate "$scratch/root/BENCH/BIG.BIG" "$count"
  size=$(stat -c %s "$scratch/root/BENCH/BIG.BIG")
  measure vget "$cli" --host "127.0.0.1:$VSFTPD_PORT" --user anonymous --work-dir "$scratch/work" \
    getdata BENCH BIG
  measure cget curl -sS -B -P 127.0.0.1 --ftp-method nocwd -o "$scratch/curl/BIG.DATA" "$url/BIG.BIG"
  rm -f "$scratch/curl/BIG.DATA"
  if [ -n "$tls" ]; then
    measure tget "$cli" --host "127.0.0.1:$VSFTPD_PORT" --user anonymous --work-dir "$scratch/work" \
      --tls --passive --ca-file "$scratch/cert.pem" getdata BENCH BIG
    measure ctget curl -sS -B --ssl-reqd --cacert "$scratch/cert.pem" --ftp-method nocwd \
      -o "$scratch/curl/BIG.DATA" "$url/BIG.BIG"
    # curl ends the lines of an ASCII download with LF alone, velmora with CR LF.
    tr -d '\r' <"$scratch/work/BENCH/BIG.DATA" | cmp -s - "$scratch/curl/BIG.DATA" ||
      { echo "GetData over TLS and curl fetched different lines" >&2; exit 1; }
    rm -f "$scratch/curl/BIG.DATA"
  fi
  mv "$scratch/work/BENCH/BIG.DATA" "$scratch/work/BENCH/UP.DATA"
  measure vput "$cli" --host "127.0.0.1:$VSFTPD_PORT" --user anonymous --work-dir "$scratch/work" \
    setdata BENCH UP
  measure cput curl -sS -B -P 127.0.0.1 --ftp-method nocwd -T "$scratch/work/BENCH/UP.DATA" \
    "$url/CURLUP.CURLUP"
  # The round trip through the work folder must give back the member's bytes.
  cmp -s "$scratch/root/BENCH/BIG.BIG" "$scratch/root/BENCH/UP.UP" ||
    { echo "the uploaded member differs from the original" >&2; exit 1; }
  rm -f "$scratch/root/BENCH/"* "$scratch/work/BENCH/"*

  echo "Data member: $count lines, $(awk "BEGIN{printf \"%.1f\", $size / 1048576}") MiB on the host (best of $runs runs)"
  printf '%-8s %12s %12s %12s %14s %12s\n' "" "velmora (s)" "curl (s)" "time ratio" "velmora MiB" "curl MiB"
  printf '%-8s %12s %12s %12s %14s %12s\n' GetData "$vget_wall" "$cget_wall" \
    "$(ratio "$vget_wall" "$cget_wall")" "$(mib "$vget_rss")" "$(mib "$cget_rss")"
  printf '%-8s %12s %12s %12s %14s %12s\n' SetData "$vput_wall" "$cput_wall" \
    "$(ratio "$vput_wall" "$cput_wall")" "$(mib "$vput_rss")" "$(mib "$cput_rss")"
  if [ -n "$tls" ]; then
    printf '%-8s %12s %12s %12s %14s %12s\n' "Get TLS" "$tget_wall" "$ctget_wall" \
      "$(ratio "$tget_wall" "$ctget_wall")" "$(mib "$tget_rss")" "$(mib "$ctget_rss")"
  fi
}

bench "$lines" tls
# 2 GiB of records of the same length as those above.
bench $(( (2 << 30) / 100 ))
