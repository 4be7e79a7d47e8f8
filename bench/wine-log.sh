#!/usr/bin/env bash
# The cost of an open log window in the Windows window under Wine: the window
# test's Get Files of 200 members against the substitute host, each run once
# with the log window closed and once with it open. Prints every pair, then
# the best wall time of each, their ratio and the median of the pairs'
# ratios, and the least processor time of each and their ratio.
# With --display the window draws on a virtual X server (Xvfb) through Wine's
# X11 driver, as on a desktop; without, on Wine's null graphics driver, as
# scripts/windows-check runs it.
#
#   bench/wine-log.sh [--display] [BUILD_DIR] [RUNS]   (defaults: build-windows, 5)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
display=
if [ "${1:-}" = "--display" ]; then
  display=1
  shift
fi
build=${1:-$top/build-windows}
runs=${2:-5}
test_program=$build/tests/windows/win32_window_test.exe
[ -f "$test_program" ] || { echo "wine-log: no $test_program (run scripts/windows-check)" >&2; exit 1; }
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix TMPDIR=$scratch/tmp WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
xvfb=
finish() {
  wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT
mkdir -p "$WINEPREFIX" "$TMPDIR"
if [ -n "$display" ]; then
  # Xvfb writes the number of the display it took once it takes connections.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" \
    >"$scratch/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
  done
  [ -s "$scratch/display" ] || { cat "$scratch/xvfb.log" >&2; exit 1; }
  export DISPLAY=:$(cat "$scratch/display")
fi
wineserver -p
timeout 300 wineboot --init >/dev/null 2>&1
if [ -z "$display" ]; then
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  # Restarted, so that Wine's desktop process, which wineboot started
  # without a display, starts again on the null driver.
  wineserver -k
  wineserver -w
  wineserver -p
fi

/usr/bin/python3 "$top/tests/windows/window_under_wine.py" --emulator "$wine" \
  --test "$test_program" --hostsim "$top/hostsim/velmora-hostsim" \
  --gtest_filter='*TwoHundredMembers*' --gtest_repeat="$runs" >"$scratch/out" 2>&1 ||
  { cat "$scratch/out" >&2; exit 1; }
grep '^Get Files of 200 members' "$scratch/out"
# The line: Get Files of 200 members: log closed W s, log open W s, ratio R;
# processor closed P s, open P s, ratio R
awk '/^Get Files of 200 members/ {
       closed = $8; open = $12; processor_closed = $18; processor_open = $21
       if (best_closed == "" || closed < best_closed) best_closed = closed
       if (best_open == "" || open < best_open) best_open = open
       if (least_closed == "" || processor_closed < least_closed) least_closed = processor_closed
       if (least_open == "" || processor_open < least_open) least_open = processor_open
       ratios[++count] = open / closed
     }
     END {
       # Insertion sort of the few ratios, for their median.
       for (i = 2; i <= count; i++) {
         value = ratios[i]
         for (j = i - 1; j >= 1 && ratios[j] > value; j--) ratios[j + 1] = ratios[j]
         ratios[j + 1] = value
       }
       median = count % 2 ? ratios[(count + 1) / 2] : (ratios[count / 2] + ratios[count / 2 + 1]) / 2
       printf "wall: best log closed %.3f s, log open %.3f s, ratio %.2f; median ratio of the pairs %.2f\n",
              best_closed, best_open, best_open / best_closed, median
       printf "processor: least log closed %.3f s, log open %.3f s, ratio %.2f\n",
              least_closed, least_open, least_open / least_closed
     }' "$scratch/out"
