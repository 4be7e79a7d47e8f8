#!/usr/bin/env bash
# GetData and SetData of large data members against vsftpd on loopback, side
# by side with curl moving the same path in ASCII mode in the same run: a
# member of LINES lines (286 MiB by default) and one of 2 GiB, generated here
# and removed afterwards; for the first, also GetData over explicit TLS
# against curl --ssl-reqd on the same vsftpd, both in passive mode. Prints
# wall time and peak memory of each and their ratios; velmora-cli streams, so
# its memory must not grow with the member.
#
# Then the CSV format with a file of RECORDS records of packed, zoned,
# binary, date and character fields (the substitute host's DEMOLIB/ORDERS,
# its records repeated with their own order numbers): the field layout and
# the delimited records are what velmora-hostsim's DSPFFD and CPYTOIMPF give,
# put where vsftpd serves them as QTEMP's work files, and bench/rcmd_proxy.py
# answers the remote commands. CSV GetData and SetData against curl moving
# the delimited records, and CSV SetData, whose checks read every value,
# against the text SetData of the same bytes.
#
#   bench/data.sh [BUILD_DIR] [LINES] [RECORDS]   (defaults: build-bench, 3000000, 1000000)
#   DATA_ROWS=text or csv runs only those rows.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${1:-$top/build-bench}
lines=${2:-3000000}
records=${3:-1000000}
rows=${DATA_ROWS:-all}
runs=3
source "$here/vsftpd-lib.sh"

build_cli "$top" "$build"

scratch=$(mktemp -d)
# Only the servers this script started and that still run: an empty id
# must never become kill 0.
cleanup() {
  for pid in ${VSFTPD_PID:-} ${PROXY_PID:-} ${HOST_PID:-}; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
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

# capture_from_hostsim FOLDER: the substitute host's DSPFFD outfile of
# DEMOLIB/ORDERS (ffd-orders) and of the character and zoned DEMOLIB/CUSTOMERS
# (ffd-customers), and the delimited records CPYTOIMPF makes of ORDERS
# (orders.csv), each as a text transfer brings it, into FOLDER.
capture_from_hostsim() {
  local folder=$1 port
  mkdir -p "$folder/root"
  /usr/bin/python3 "$top/hostsim/velmora-hostsim" --root "$folder/root" --listen 127.0.0.1:0 \
    --user BENCH:bench --demo >"$folder/host.out" 2>"$folder/host.err" &
  HOST_PID=$!
  for _ in $(seq 100); do
    grep -q '^listening on ' "$folder/host.out" && break
    sleep 0.1
  done
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$folder/host.out")
  [ -n "$port" ] || { cat "$folder/host.err" >&2; echo "velmora-hostsim did not start" >&2; exit 1; }
  # curl turns to the integrated file system's names on an IBM i; the work
  # files are named LIB/FILE.MEMBER.
  local fetch=(curl -sS -B -u BENCH:bench --ftp-method nocwd -Q "SITE NAMEFMT 0")
  for file in ORDERS CUSTOMERS; do
    "${fetch[@]}" -o "$folder/ffd-${file,,}" \
      -Q "RCMD DSPFFD FILE(DEMOLIB/$file) OUTPUT(*OUTFILE) OUTFILE(QTEMP/VLMFFD) OUTMBR(*FIRST *REPLACE)" \
      "ftp://127.0.0.1:$port/QTEMP/VLMFFD.VLMFFD"
  done
  "${fetch[@]}" -o "$folder/orders.csv" -Q "RCMD CRTPF FILE(QTEMP/VLMCSV) RCDLEN(400)" \
    -Q "RCMD CPYTOIMPF FROMFILE(DEMOLIB/ORDERS ORDERS) TOFILE(QTEMP/VLMCSV) MBROPT(*REPLACE) DTAFMT(*DLM) STRDLM(*DBLQUOTE) STRESCCHR(*STRDLM) RCDDLM(*EOR) FLDDLM(';') DECPNT(*PERIOD) RMVBLANK(*TRAILING) DATFMT(*ISO) TIMFMT(*ISO)" \
    "ftp://127.0.0.1:$port/QTEMP/VLMCSV.VLMCSV"
  kill "$HOST_PID"
  wait "$HOST_PID" 2>/dev/null || true
  unset HOST_PID
}

# csv_bench RECORDS: the CSV rows.
csv_bench() {
  local count=$1 captured=$scratch/hostsim qtemp=$scratch/root/QTEMP size
  capture_from_hostsim "$captured"
  mkdir -p "$qtemp"
  chmod 777 "$qtemp"
  # The demo's records over and over, each with an order number of its own.
  /usr/bin/python3 - "$captured/orders.csv" "$qtemp/VLMCSV.VLMCSV" "$count" <<'PY'
import sys
source, path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(source, "rb") as demo:
    tails = [line[line.index(b";"):] for line in demo]
with open(path, "wb", buffering=1 << 20) as out:
    for i in range(count):
        out.write(b"%d" % (2500001 + i) + tails[i % len(tails)])
PY
  cp "$qtemp/VLMCSV.VLMCSV" "$scratch/exported"
  size=$(stat -c %s "$scratch/exported")
  # CPYFRMIMPF refused nothing.
  : >"$qtemp/VLMERR.VLMERR"
  coproc PROXY { exec /usr/bin/python3 "$here/rcmd_proxy.py" "$VSFTPD_PORT"; }
  read -r proxy_port <&"${PROXY[0]}"
  local options=(--host "127.0.0.1:$proxy_port" --user anonymous --passive --work-dir "$scratch/work")

  cp "$captured/ffd-orders" "$qtemp/VLMFFD.VLMFFD"
  measure vget "$cli" "${options[@]}" getdata --format csv BENCH ORDERS
  measure cget curl -sS -B -P 127.0.0.1 --ftp-method nocwd -o "$scratch/curl/ORDERS.CSV" \
    "ftp://127.0.0.1:$VSFTPD_PORT/QTEMP/VLMCSV.VLMCSV"
  rm -f "$scratch/curl/ORDERS.CSV"
  local written
  written=$(wc -l <"$scratch/work/BENCH/ORDERS.CSV")
  [ "$written" -eq $((count + 1)) ] ||
    { echo "CSV GetData wrote $written lines for $count records" >&2; exit 1; }
  measure vput "$cli" "${options[@]}" setdata --format csv BENCH ORDERS
  # The records went back as the host gave them, but for the empty NOTE (the
  # last field), which goes back as the one blank the host stores for it.
  sed 's/;""$/;" "/' "$scratch/exported" | cmp -s - "$qtemp/VLMCSV.VLMCSV" ||
    { echo "CSV SetData sent other records than CSV GetData received" >&2; exit 1; }
  measure cput curl -sS -B -P 127.0.0.1 --ftp-method nocwd -T "$scratch/exported" \
    "$url/CURLUP.CURLUP"
  # The same bytes as text, of a file whose fields text moves.
  cp "$captured/ffd-customers" "$qtemp/VLMFFD.VLMFFD"
  cp "$scratch/work/BENCH/ORDERS.CSV" "$scratch/work/BENCH/ORDERT.DATA"
  measure tput "$cli" "${options[@]}" setdata --format text BENCH ORDERT
  local proxy=$PROXY_PID
  kill "$proxy" 2>/dev/null || true
  wait "$proxy" 2>/dev/null || true
  unset PROXY_PID
  rm -rf "$scratch/root/BENCH/"* "$scratch/work/BENCH/"* "$qtemp" "$captured" "$scratch/exported"

  echo "CSV: $count records of DEMOLIB/ORDERS, $(awk "BEGIN{printf \"%.1f\", $size / 1048576}") MiB of delimited text (best of $runs runs)"
  printf '%-12s %12s %12s %12s %14s %12s\n' "" "velmora (s)" "curl (s)" "time ratio" "velmora MiB" "curl MiB"
  printf '%-12s %12s %12s %12s %14s %12s\n' "CSV GetData" "$vget_wall" "$cget_wall" \
    "$(ratio "$vget_wall" "$cget_wall")" "$(mib "$vget_rss")" "$(mib "$cget_rss")"
  printf '%-12s %12s %12s %12s %14s %12s\n' "CSV SetData" "$vput_wall" "$cput_wall" \
    "$(ratio "$vput_wall" "$cput_wall")" "$(mib "$vput_rss")" "$(mib "$cput_rss")"
  printf '%-12s %12s %12s %12s %14s %12s\n' "Text SetData" "$tput_wall" "$cput_wall" \
    "$(ratio "$tput_wall" "$cput_wall")" "$(mib "$tput_rss")" "$(mib "$cput_rss")"
  echo "CSV SetData / text SetData of the same bytes: $(ratio "$vput_wall" "$tput_wall")"
}

if [ "$rows" != csv ]; then
  bench "$lines" tls
  # 2 GiB of records of the same length as those above.
  bench $(( (2 << 30) / 100 ))
fi
if [ "$rows" != text ]; then
  csv_bench "$records"
fi
