#!/usr/bin/python3
"""The window and its frame inside the available screen area under a real window manager, at scale 2.

A 1280x900 virtual screen (Xvfb) run by openbox, which keeps a 30-pixel strip at the bottom for a
panel; the window starts on Qt's X11 platform at a display scale of 2, and its frame, as the window
manager drew it, is read from the X server until the window has settled inside the area at its
designed size: openbox tells the window its frame's extents after mapping it, and on a loaded
machine after the window was first exposed. Run by ctest:
  window_under_window_manager.py --program velmora
"""

import argparse
import os
import re
import select
import subprocess
import sys
import tempfile
import time

WAIT_LIMIT = 30  # seconds for the X server, the window manager and the window to come up
DESIGNED = (291, 385)  # the window's outer size at scale 1
SCALE = 2
PANEL = 30

RC_XML = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>%d</bottom><left>0</left><right>0</right></margins>
</openbox_config>
""" % PANEL


def x_output(display, *command):
    return subprocess.run(list(command), env=dict(os.environ, DISPLAY=display), check=False,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=WAIT_LIMIT).stdout.decode("latin-1")


def start_x_server():
    """Xvfb on a display it chooses; it writes the display's number once it takes connections.

    Without -noreset it resets whenever its last client leaves, as each of the test's xprop and
    xwininfo runs does, and drops a window manager that is connecting at that moment.
    """
    reading, writing = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(writing), "-screen", "0", "1280x900x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=[writing],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(writing)
    number = b""
    deadline = time.monotonic() + WAIT_LIMIT
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([reading], [], [], deadline - time.monotonic())
        if not ready:
            break
        chunk = os.read(reading, 16)
        if not chunk:
            break
        number += chunk
    os.close(reading)
    if not number.strip():
        server.kill()
        raise SystemExit("Xvfb did not start")
    return server, ":" + number.decode().strip()


def wait_for(what, check):
    """check() until it returns something true, for at most WAIT_LIMIT seconds."""
    deadline = time.monotonic() + WAIT_LIMIT
    while True:
        found = check()
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.1)


def work_area(display):
    numbers = re.findall(r"\d+", x_output(display, "xprop", "-root", "_NET_WORKAREA"))
    return tuple(int(n) for n in numbers[:4]) if len(numbers) >= 4 else None


def geometry(display, window):
    """(x, y, width, height, viewable) of window, x and y on the screen."""
    text = x_output(display, "xwininfo", "-id", window)
    values = {}
    for key, pattern in (("x", r"Absolute upper-left X:\s+(-?\d+)"),
                         ("y", r"Absolute upper-left Y:\s+(-?\d+)"),
                         ("width", r"Width:\s+(\d+)"), ("height", r"Height:\s+(\d+)")):
        found = re.search(pattern, text)
        if not found:
            return None
        values[key] = int(found.group(1))
    return (values["x"], values["y"], values["width"], values["height"],
            "IsViewable" in text)


def managed_frame(display):
    """The frame the window manager put around the window titled Velmora: its child of the root."""
    root = re.search(r"Window id: (0x[0-9a-f]+)", x_output(display, "xwininfo", "-root")).group(1)
    tree = x_output(display, "xwininfo", "-root", "-tree")
    for client in re.findall(r"(0x[0-9a-f]+) \"Velmora\":", tree):
        window = client
        while True:
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)",
                               x_output(display, "xwininfo", "-children", "-id", window))
            if parent is None:
                break
            if parent.group(1) == root:
                if window != client:
                    return window
                break
            window = parent.group(1)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    options = parser.parse_args()
    processes = []
    with tempfile.TemporaryDirectory(prefix="velmora-wm-") as base:
        try:
            server, display = start_x_server()
            processes.append(server)
            rc_xml = os.path.join(base, "rc.xml")
            with open(rc_xml, "w") as out:
                out.write(RC_XML)
            processes.append(subprocess.Popen(
                ["openbox", "--config-file", rc_xml], env=dict(os.environ, DISPLAY=display),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            area = wait_for("the window manager",
                            lambda: work_area(display) if "window id" in x_output(
                                display, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK") else None)
            if area is None:
                print("openbox did not start (exit status %s)" % processes[-1].poll())
                return 1
            work = os.path.join(base, "work")
            os.makedirs(work)
            env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                       QT_SCALE_FACTOR=str(SCALE), VELMORA_WORK_DIR=work)
            env.pop("QT_SCREEN_SCALE_FACTORS", None)
            processes.append(subprocess.Popen([options.program], env=env, cwd=work,
                                              stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL))
            left, top, width, height = area
            expected = (DESIGNED[0] * SCALE, DESIGNED[1] * SCALE)
            started = time.monotonic()
            seen = []  # every frame read, the last one last

            def fitted(place):
                x, y, w, h, viewable = place
                inside = x >= left and y >= top and x + w <= left + width and y + h <= top + height
                # Rounding at the scale may take a few pixels off the designed size.
                sized = abs(w - expected[0]) <= 3 and abs(h - expected[1]) <= 3
                return viewable and inside and sized

            def settled():
                """The frame fitted, and the same on two reads in a row: the fit is done."""
                frame = managed_frame(display)
                place = geometry(display, frame) if frame else None
                if place is None:
                    return False
                settled_now = bool(seen) and seen[-1] == place and fitted(place)
                seen.append(place)
                return settled_now

            if not wait_for("the window fitted inside the area", settled):
                last = seen[-1] if seen else None
                print("the frame (x, y, width, height, viewable) %s does not lie inside the "
                      "available area %s at the designed size %s; frames seen: %s"
                      % (last, area, expected, sorted(set(seen), key=seen.index)))
                return 1
            print("frame %s inside the available area %s after %.1f s"
                  % (seen[-1][:4], area, time.monotonic() - started))
            return 0
        finally:
            for process in reversed(processes):
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


if __name__ == "__main__":
    sys.exit(main())
