#!/usr/bin/python3
"""The native window's test program under Wine, with the substitute host on loopback.

The program is copied into a folder of its own, which is its work folder as it is velmora.exe's;
the host's address reaches it in VELMORA_TEST_HOST, the folder of the host's files in
VELMORA_TEST_HOST_ROOT, the address of a host that never greets in VELMORA_TEST_SILENT_HOST.
Run by ctest in the Windows cross build:
  window_under_wine.py --emulator WINE --test win32_window_test.exe --hostsim velmora-hostsim
"""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_under_wine  # noqa: E402  (the substitute host's wrapper and the file helpers)

RUN_LIMIT = 240


def large_member():
    """The records win32_window_test.cpp's LargeMember makes, with the host's line ends."""
    return b"".join(b"R%d%s\n" % (10_000_000 + record, b" " * 31) for record in range(1_500_000))


def seed(root):
    data = os.path.join(root, "MYLIB", "CUSTOMERS")
    cli_under_wine.write_file(os.path.join(data, "file.json"), b'{"type": "*DATA", "rcdlen": 40}')
    cli_under_wine.write_file(os.path.join(data, "CUSTOMERS.MBR"), cli_under_wine.RECORDS)
    source = os.path.join(root, "MYLIB", "QRPGLESRC")
    # ORD001's and CUSTINQ's last source update is known, for the chooser's states.
    moments = {"changed": "2026-03-14T10:15:20", "updated": "2026-03-14T10:15:20"}
    description = {"type": "*SRC", "rcdlen": 112,
                   "members": {"ORD001": {"srctype": "RPGLE", "text": "Order entry", **moments},
                               "CUSTINQ": {"srctype": "RPGLE", "text": "Customer enquiry", **moments}}}
    cli_under_wine.write_file(os.path.join(source, "file.json"), json.dumps(description).encode())
    cli_under_wine.write_file(os.path.join(source, "ORD001.MBR"),
                              b"     C                   EVAL      X = 1\n")
    cli_under_wine.write_file(os.path.join(source, "NOTYPE.MBR"), b"SOME TEXT\n")
    cli_under_wine.write_file(os.path.join(source, "CUSTINQ.MBR"), b"A\nB\nC\n")
    # About 60 MB of 40-character records: at loopback speed its transfer lasts long enough for a
    # click, yet every read and write of it completes at once.
    large = os.path.join(root, "MYLIB", "LARGE")
    cli_under_wine.write_file(os.path.join(large, "file.json"), b'{"type": "*DATA", "rcdlen": 40}')
    cli_under_wine.write_file(os.path.join(large, "LARGE.MBR"), large_member())
    # 200 members, for the cost of an open log window.
    many = os.path.join(root, "BIGLIB", "QRPGLESRC")
    cli_under_wine.write_file(os.path.join(many, "file.json"), b'{"type": "*SRC", "rcdlen": 112}')
    for number in range(1, 201):
        cli_under_wine.write_file(os.path.join(many, "M%03d.MBR" % number), b"LINE\n" * 20)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--test", required=True)
    parser.add_argument("--hostsim", required=True)
    options, rest = parser.parse_known_args()
    cli_under_wine.HOSTSIM = options.hostsim
    with tempfile.TemporaryDirectory(prefix="velmora-window-") as base:
        root = os.path.join(base, "host")
        seed(root)
        work = os.path.join(base, "work")
        os.makedirs(work)
        program = os.path.join(work, os.path.basename(options.test))
        shutil.copy(options.test, program)
        host = cli_under_wine.HostSim(root, base)
        # Takes connections (the system's backlog does) and never greets.
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(8)
        try:
            env = dict(os.environ, VELMORA_TEST_HOST=host.address,
                       VELMORA_TEST_HOST_ROOT=cli_under_wine.windows_path(root) + "\\",
                       VELMORA_TEST_SILENT_HOST="127.0.0.1:%d" % silent.getsockname()[1])
            # Output to a file, not a pipe: a Wine service started by the program would keep a
            # pipe open after the program has ended.
            with tempfile.TemporaryFile() as out:
                code = subprocess.run([options.emulator, program] + rest, cwd=work, env=env,
                                      stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                      timeout=RUN_LIMIT).returncode
                out.seek(0)
                sys.stdout.write(out.read().decode("latin-1"))
        finally:
            silent.close()
            host.stop()
    return code


if __name__ == "__main__":
    sys.exit(main())
