"""Starts velmora-hostsim for one test on a free loopback port and talks to it with ftplib."""

import ftplib
import json
import os
import selectors
import signal
import socket
import subprocess
import tempfile
import unittest

EXECUTABLE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "velmora-hostsim")
WAIT = 10  # seconds: every wait on the server is bounded


class HostSim:
    """A running velmora-hostsim with its own root folder and transcript, users DEVUSER and OTHER."""

    def __init__(self, *options, users=("DEVUSER:secret", "OTHER:other")):
        self._folder = tempfile.TemporaryDirectory()
        self.root = os.path.join(self._folder.name, "root")
        self.transcript = os.path.join(self._folder.name, "transcript.txt")
        arguments = [EXECUTABLE, "--root", self.root, "--listen", "127.0.0.1:0", "--transcript", self.transcript]
        for user in users:
            arguments += ["--user", user]
        self.process = subprocess.Popen(
            ["/usr/bin/python3", *arguments, *options], stdout=subprocess.PIPE, text=True
        )
        self.first_line = self._read_first_line()
        self.port = int(self.first_line.rpartition(":")[2])

    def _read_first_line(self):
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stdout, selectors.EVENT_READ)
            if not selector.select(WAIT):
                self.process.kill()
                raise AssertionError("velmora-hostsim printed nothing")
        return self.process.stdout.readline().rstrip("\n")

    def connect(self, user="DEVUSER", password="secret"):
        ftp = ftplib.FTP(encoding="latin-1", timeout=WAIT)
        ftp.connect("127.0.0.1", self.port)
        if user is not None:
            ftp.login(user, password)
        return ftp

    def stop(self):
        """Ends the server with SIGTERM and returns its exit code."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(WAIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise

    def close(self):
        self.stop()
        self.process.stdout.close()
        self._folder.cleanup()

    def touch(self, *members):
        """velmora-hostsim --touch on this root for each member; returns its exit code."""
        arguments = ["/usr/bin/python3", EXECUTABLE, "--root", self.root]
        for member in members:
            arguments += ["--touch", member]
        return subprocess.run(arguments, stderr=subprocess.DEVNULL, timeout=WAIT).returncode

    def transcript_lines(self):
        with open(self.transcript, encoding="latin-1") as transcript:
            return transcript.read().splitlines()

    # The store, as README.md describes it.
    def path(self, *names):
        return os.path.join(self.root, *names)

    def add_library(self, library):
        os.makedirs(self.path(library), exist_ok=True)

    def add_file(self, library, file, rcdlen, file_type="*DATA", members=None, ccsid=None):
        """members: {name: (records as bytes lines, source type, text)}; ccsid None: the default."""
        os.makedirs(self.path(library, file), exist_ok=True)
        attributes = {}
        for name, (records, source_type, text) in (members or {}).items():
            with open(self.path(library, file, name + ".MBR"), "wb") as data:
                data.write(b"".join(record + b"\n" for record in records))
            attributes[name] = {"srctype": source_type, "text": text}
        file_attributes = {"type": file_type, "rcdlen": rcdlen, "members": attributes}
        if ccsid is not None:
            file_attributes["ccsid"] = ccsid
        with open(self.path(library, file, "file.json"), "w", encoding="utf-8") as out:
            json.dump(file_attributes, out)

    def member_bytes(self, library, file, member):
        with open(self.path(library, file, member + ".MBR"), "rb") as data:
            return data.read()

    def member_stamps(self, library, file, member):
        """The sequence numbers and dates of a source member's records, as 12-digit texts."""
        with open(self.path(library, file, member + ".SEQ"), encoding="ascii") as stamps:
            return stamps.read().splitlines()

    def add_stamps(self, library, file, member, stamps):
        """Gives a seeded source member's records these 12-digit sequence numbers and dates."""
        with open(self.path(library, file, member + ".SEQ"), "w", encoding="ascii") as out:
            out.writelines(stamp + "\n" for stamp in stamps)

    def file_attributes(self, library, file):
        with open(self.path(library, file, "file.json"), encoding="utf-8") as attributes:
            return json.load(attributes)

    def write_file_attributes(self, library, file, attributes):
        with open(self.path(library, file, "file.json"), "w", encoding="utf-8") as out:
            json.dump(attributes, out)


def data_connection(ftp, active):
    """Opens the data connection as the client does: active (PORT, the server connects) or passive.
    Returns (PORT reply or None, a function that gives the connected socket)."""
    if active:
        listener = socket.create_server(("127.0.0.1", 0))
        listener.settimeout(WAIT)
        reply = ftp.sendport("127.0.0.1", listener.getsockname()[1])

        def accept():
            with listener:
                connection, _ = listener.accept()
            connection.settimeout(WAIT)
            return connection

        return reply, accept
    connection = socket.create_connection(ftp.makepasv(), WAIT)
    return None, lambda: connection


def retrieve(ftp, name, active=True):
    """RETR name; returns (preliminary reply, data bytes, completion reply)."""
    _, connect = data_connection(ftp, active)
    preliminary = ftp.sendcmd("RETR " + name)
    with connect() as connection:
        chunks = []
        while chunk := connection.recv(65536):
            chunks.append(chunk)
    return preliminary, b"".join(chunks), reply(ftp)


def send(ftp, name, data, command="STOR", active=True, pieces=1):
    """STOR or APPE name with data, written in `pieces` writes; returns (preliminary, completion)."""
    _, connect = data_connection(ftp, active)
    preliminary = ftp.sendcmd(f"{command} {name}")
    with connect() as connection:
        step = max(1, -(-len(data) // pieces))
        for at in range(0, len(data), step):
            connection.sendall(data[at : at + step])
    return preliminary, reply(ftp)


def reply(ftp):
    """The next whole reply, whatever its code."""
    try:
        return ftp.getresp()
    except ftplib.Error as failure:
        return str(failure)


def command_reply(ftp, line):
    """The whole reply to a command line, whatever its code."""
    ftp.putcmd(line)
    return reply(ftp)


class HostSimTestCase(unittest.TestCase):
    """Each test gets a server of its own, started with `options`."""

    options = ()

    def setUp(self):
        self.host = HostSim(*self.options)
        self.addCleanup(self.host.close)

    def connect(self, user="DEVUSER", password="secret"):
        ftp = self.host.connect(user, password)
        self.addCleanup(ftp.close)
        return ftp
