#!/usr/bin/python3
"""velmora-cli.exe under Wine against the substitute host on loopback: GetData and SetData
with a Windows work folder, the settings file, the password prompt on the Windows console,
the Windows socket error texts, the host's own words for a refused login and Ctrl+C.

Run by ctest in the Windows cross build:
  cli_under_wine.py --emulator WINE --cli velmora-cli.exe --hostsim hostsim/velmora-hostsim
"""

import argparse
import os
import pty
import signal
import select
import socket
import subprocess
import sys
import tempfile
import termios
import time
import unittest

# Set from the command line before the tests run.
EMULATOR = ""
CLI = ""
HOSTSIM = ""

# Every wait is bounded: a broken run fails instead of hanging.
START_LIMIT = 30
RUN_LIMIT = 120

USER = "DEVUSER"
PASSWORD = "Secret1"
RECORDS = b"000001 ROSSI MARIO    \n\xc82 VERDI\n"


def windows_path(path):
    """The Wine name of a Linux path: drive Z: is the Linux root in every Wine prefix."""
    return "Z:" + path.replace("/", "\\")


def text_mode(message):
    """What a Windows program writes for message on a stream in text mode: LF becomes CR LF."""
    return message.replace(b"\n", b"\r\n")


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def read_file(path):
    with open(path, "rb") as source:
        return source.read()


class HostSim:
    """velmora-hostsim on 127.0.0.1, port 0, with its store under root."""

    def __init__(self, root, log_folder, *options):
        self.transcript = os.path.join(log_folder, "transcript")
        self.log = open(os.path.join(log_folder, "hostsim.log"), "ab")
        self.process = subprocess.Popen(
            ["/usr/bin/python3", HOSTSIM, "--root", root, "--listen", "127.0.0.1:0",
             "--user", USER + ":" + PASSWORD, "--transcript", self.transcript, *options],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.log)
        line = self._first_line()
        prefix = b"listening on 127.0.0.1:"
        if not line.startswith(prefix):
            self.stop()
            raise RuntimeError("hostsim's first line is %r" % line)
        self.address = "127.0.0.1:%d" % int(line[len(prefix):])

    def _first_line(self):
        deadline = time.monotonic() + START_LIMIT
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                self.stop()
                raise RuntimeError("hostsim did not report its port in time")
            byte = os.read(self.process.stdout.fileno(), 1)
            if not byte:
                self.stop()
                raise RuntimeError("hostsim ended at its start")
            line += byte
        return line.rstrip(b"\n")

    def commands(self):
        if not os.path.exists(self.transcript):
            return []
        with open(self.transcript, "rb") as transcript:
            return [line.rstrip(b"\r").decode("latin-1") for line in transcript.read().splitlines()]

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.log.close()


class Result:
    def __init__(self, code, out, err):
        self.code, self.out, self.err = code, out, err


def run_cli(args, cwd, password=PASSWORD):
    """Runs velmora-cli.exe to its end. Its output goes to files, not pipes: a Wine service
    started by the program would keep a pipe open after the program has ended."""
    env = dict(os.environ)
    env.pop("VELMORA_PASSWORD", None)
    if password is not None:
        env["VELMORA_PASSWORD"] = password
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run([EMULATOR, CLI] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                              stdout=out, stderr=err, timeout=RUN_LIMIT).returncode
        out.seek(0)
        err.seek(0)
        return Result(code, out.read(), err.read())


def raw_mode(terminal):
    """Whether Wine's console has taken over the terminal: until then the terminal itself would
    echo what is typed, and Wine discards it when it switches the terminal to raw mode."""
    return not termios.tcgetattr(terminal)[3] & (termios.ECHO | termios.ICANON)


def run_cli_on_console(args, cwd, typed, prompt):
    """Runs velmora-cli.exe with a terminal for its console, as a user at a prompt: once the
    prompt is on standard error and Wine's console reads the terminal, types typed and Enter.
    Returns the result and what the terminal showed."""
    env = dict(os.environ)
    env.pop("VELMORA_PASSWORD", None)
    master, terminal = pty.openpty()
    shown = b""
    with tempfile.TemporaryFile() as err:
        process = subprocess.Popen([EMULATOR, CLI] + args, cwd=cwd, env=env, stdin=terminal,
                                   stdout=terminal, stderr=err)
        os.close(terminal)
        deadline = time.monotonic() + RUN_LIMIT
        typed_yet = False
        try:
            while process.poll() is None and time.monotonic() < deadline:
                if not typed_yet and raw_mode(master):
                    err.seek(0)
                    if prompt in err.read():
                        os.write(master, typed + b"\r")
                        typed_yet = True
                if select.select([master], [], [], 0.1)[0]:
                    try:
                        shown += os.read(master, 4096)
                    except OSError:
                        pass
            code = process.wait(timeout=max(deadline - time.monotonic(), 1))
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            os.close(master)
        err.seek(0)
        return Result(code, b"", err.read()), shown


def interrupt_cli(args, cwd, until):
    """Runs velmora-cli.exe and, once until() holds, sends SIGINT to it as the terminal does for
    Ctrl+C; Wine turns it into the console's CTRL_C_EVENT. Returns the result."""
    env = dict(os.environ, VELMORA_PASSWORD=PASSWORD)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen([EMULATOR, CLI] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=err)
        try:
            deadline = time.monotonic() + RUN_LIMIT
            while not until() and process.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            process.send_signal(signal.SIGINT)
            code = process.wait(timeout=RUN_LIMIT)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        out.seek(0)
        err.seek(0)
        return Result(code, out.read(), err.read())


def closed_port():
    """A loopback port that nothing listens on: bound, then released."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class CliUnderWine(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="velmora-wine-")
        base = self.folder.name
        self.root = os.path.join(base, "host")
        write_file(os.path.join(self.root, "MYLIB/CUSTOMERS/file.json"),
                   b'{"type": "*DATA", "rcdlen": 40}')
        write_file(self.member_path(), RECORDS)
        self.work = os.path.join(base, "work")
        os.makedirs(self.work)
        self.host = HostSim(self.root, base)

    def tearDown(self):
        self.host.stop()
        self.folder.cleanup()

    def member_path(self):
        return os.path.join(self.root, "MYLIB/CUSTOMERS/CUSTOMERS.MBR")

    def local_path(self):
        return os.path.join(self.work, "MYLIB", "CUSTOMERS.DATA")

    def cli(self, command, password=PASSWORD, host=None):
        args = ["--host", host or self.host.address, "--user", "devuser",
                "--work-dir", windows_path(self.work)]
        return run_cli(args + command, self.work, password)

    def test_getdata_writes_the_member_with_crlf_under_the_windows_work_folder(self):
        result = self.cli(["getdata", "MYLIB", "CUSTOMERS"])
        self.assertEqual(result.code, 0, result.err)
        self.assertEqual(read_file(self.local_path()), b"000001 ROSSI MARIO\r\n\xc82 VERDI\r\n")
        self.assertIn(text_mode(b"GetData MYLIB/CUSTOMERS.CUSTOMERS -> MYLIB\\CUSTOMERS.DATA"
                                b" (2 lines)\n"), result.err)
        # The file's fields first, then the member as text: its fields are characters.
        commands = ["PORT" if line.startswith("PORT 127,0,0,1,") else line for line in self.host.commands()]
        self.assertEqual(commands,
                         ["USER devuser", "PASS ****", "TYPE I", "SYST", "SITE NAMEFMT 0",
                          "RCMD DSPFFD FILE(MYLIB/CUSTOMERS) OUTPUT(*OUTFILE) OUTFILE(QTEMP/VLMFFD) "
                          "OUTMBR(*FIRST *REPLACE)",
                          "TYPE A", "PORT", "RETR QTEMP/VLMFFD.VLMFFD", "PORT", "RETR MYLIB/CUSTOMERS.CUSTOMERS"])

    def test_setdata_sends_the_local_file_whatever_its_line_ends(self):
        write_file(self.local_path(), b"000009 BIANCHI\r\n000010 NERI\n000011 GIALLI\r000012 \xe0")
        result = self.cli(["setdata", "MYLIB", "CUSTOMERS"])
        self.assertEqual(result.code, 0, result.err)
        self.assertEqual(read_file(self.member_path()),
                         b"000009 BIANCHI\n000010 NERI\n000011 GIALLI\n000012 \xe0\n")
        self.assertEqual(self.host.commands()[-1], "STOR MYLIB/CUSTOMERS.CUSTOMERS")

    def test_round_trip_keeps_every_byte_but_the_hosts_padding(self):
        self.assertEqual(self.cli(["getdata", "MYLIB", "CUSTOMERS"]).code, 0)
        self.assertEqual(self.cli(["setdata", "MYLIB", "CUSTOMERS"]).code, 0)
        self.assertEqual(read_file(self.member_path()), b"000001 ROSSI MARIO\n\xc82 VERDI\n")

    def test_host_and_user_come_from_the_settings_file_in_the_current_folder(self):
        write_file(os.path.join(self.work, "Velmora.ini"),
                   b"[PARAMS]\r\nSistema=" + self.host.address.encode() + b"\r\nUtente=devuser\r\n")
        result = run_cli(["getdata", "MYLIB", "CUSTOMERS"], self.work)
        self.assertEqual(result.code, 0, result.err)
        self.assertEqual(read_file(self.local_path()), b"000001 ROSSI MARIO\r\n\xc82 VERDI\r\n")

    def test_password_typed_at_the_console_is_not_shown(self):
        prompt = ("Password for devuser@%s: " % self.host.address).encode()
        args = ["--host", self.host.address, "--user", "devuser",
                "--work-dir", windows_path(self.work), "getdata", "MYLIB", "CUSTOMERS"]
        result, shown = run_cli_on_console(args, self.work, PASSWORD.encode(), prompt)
        self.assertEqual(result.code, 0, result.err)
        self.assertEqual(self.host.commands()[:2], ["USER devuser", "PASS ****"])
        self.assertTrue(os.path.exists(self.local_path()))
        self.assertNotIn(PASSWORD.encode(), shown + result.err)

    def test_without_a_password_or_a_console_it_says_how_to_give_one(self):
        result = self.cli(["getdata", "MYLIB", "CUSTOMERS"], password=None)
        self.assertEqual(result.code, 2)
        self.assertTrue(result.err.startswith(
            text_mode(b"No password: set VELMORA_PASSWORD or run on a terminal.\n")), result.err)
        self.assertEqual(self.host.commands(), [])

    def test_setdata_without_the_local_file_sends_nothing(self):
        result = self.cli(["setdata", "MYLIB", "CUSTOMERS"])
        self.assertEqual(result.code, 1)
        expected = ('Cannot open file "%s\\MYLIB\\CUSTOMERS.DATA". ' % windows_path(self.work))
        self.assertTrue(result.err.startswith(expected.encode()), result.err)
        self.assertEqual(self.host.commands(), [])

    def test_refused_connection_has_the_windows_socket_error_number_and_text(self):
        port = closed_port()
        result = self.cli(["getdata", "MYLIB", "CUSTOMERS"], host="127.0.0.1:%d" % port)
        self.assertEqual(result.code, 1)
        self.assertTrue(result.err.endswith(text_mode(
            b"Socket Error # 10061\r\nConnection refused.\r\nHost 127.0.0.1, port %d.\n" % port)),
            result.err)
        self.assertFalse(os.path.exists(self.local_path()))

    def test_wrong_password_is_the_hosts_words(self):
        result = self.cli(["getdata", "MYLIB", "CUSTOMERS"], password="wrong")
        self.assertEqual(result.code, 1)
        self.assertTrue(result.err.endswith(
            text_mode(b"Log on attempt by user DEVUSER rejected.\n")), result.err)

    def test_ctrl_c_during_getdata_cancels_it_and_leaves_no_file(self):
        # A host far enough away that the transfer is still waiting for its data when Ctrl+C comes.
        self.host.stop()
        self.host = HostSim(self.root, self.folder.name, "--reply-delay", "400")
        args = ["--host", self.host.address, "--user", "devuser", "--work-dir", windows_path(self.work),
                "getdata", "MYLIB", "CUSTOMERS"]
        result = interrupt_cli(args, self.work, lambda: "RETR MYLIB/CUSTOMERS.CUSTOMERS" in self.host.commands())
        self.assertEqual(result.code, 130, result.err)
        self.assertTrue(result.err.endswith(text_mode(b"Interrupted by Ctrl+C.\n")), result.err)
        self.assertEqual([name for _, _, names in os.walk(self.work) for name in names], [])


def main():
    global EMULATOR, CLI, HOSTSIM
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--hostsim", required=True)
    options, rest = parser.parse_known_args()
    EMULATOR, CLI, HOSTSIM = options.emulator, os.path.abspath(options.cli), options.hostsim
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
