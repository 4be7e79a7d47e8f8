"""The FTP server of the substitute host: pyftpdlib's machinery, the host's subcommands and replies.

The control connection carries the host's 8-bit text (latin-1 here, bytes passed unchanged).
Members are named LIB/FILE.MEMBER (naming format 0), letter case ignored; ASCII transfers turn
records into lines and lines into records (store.MemberUpload); RCMD runs a CL command. Started
with --tls, the sessions may be protected by explicit TLS (AUTH TLS, PBSZ, PROT).
"""

import argparse
import collections
import datetime
import logging
import os
import signal
import sys
import time

# Unless started with --tls the host speaks plain FTP: keep pyftpdlib from loading its TLS support
# (pyOpenSSL) then, which would take most of the server's start-up time.
if "--tls" not in sys.argv[1:]:
    sys.modules.setdefault("OpenSSL", None)

from pyftpdlib.handlers import ActiveDTP, DTPHandler, FTPHandler, proto_cmds  # noqa: E402
from pyftpdlib.ioloop import AsyncChat  # noqa: E402
from pyftpdlib.servers import FTPServer  # noqa: E402

from . import ccsid, cl, commands, demo, records, store  # noqa: E402
from .host import CURRENT_LIBRARY, Host  # noqa: E402

GREETING_HOST = "VELMORA.DEMO"
SYSTEM_NAME = "VELMORA"
_POLL_SECONDS = 0.2
_SHORTEST_POLL = 0.001
_log = logging.getLogger("pyftpdlib")


def _subcommand(help):
    return {"perm": None, "auth": True, "arg": True, "help": help}


# Only the host's subcommands exist; none goes through pyftpdlib's file system layer.
HOST_SUBCOMMANDS = {
    name: proto_cmds[name] for name in ("USER", "PASS", "QUIT", "SYST", "TYPE", "PORT", "PASV", "NOOP", "PWD", "SITE")
}
HOST_SUBCOMMANDS.update(
    {
        "RETR": _subcommand("Syntax: RETR <SP> LIB/FILE.MEMBER"),
        "STOR": _subcommand("Syntax: STOR <SP> LIB/FILE.MEMBER"),
        "APPE": _subcommand("Syntax: APPE <SP> LIB/FILE.MEMBER"),
        "RCMD": _subcommand("Syntax: RCMD <SP> CL-command"),
        "SITE NAMEFMT": dict(_subcommand("Syntax: SITE NAMEFMT [<SP> 0|1]"), arg=None),
    }
)
# Added to a session class for --tls: pyftpdlib's own handling of these.
TLS_SUBCOMMANDS = ("AUTH", "PBSZ", "PROT")

# pyftpdlib's own texts for which the host has others.
_HOST_TEXTS = {"200 Active data connection established.": "200 PORT subcommand request successful."}


def _not_found(missing):
    if isinstance(missing, store.LibraryNotFound):
        return f"Specified library {missing.library} not found."
    if isinstance(missing, store.FileNotFound):
        return f"Specified file {missing.file} in library {missing.library} not found."
    return f"Specified member {missing.member} not found in file {missing.file} in library {missing.library}."


def _object_name(path):
    """LIB/FILE.MEMBER in capitals as (library, file, member or None); None when not a valid name."""
    library, slash, rest = path.strip().upper().rpartition("/")
    if not slash:
        library = CURRENT_LIBRARY
    file, dot, member = rest.partition(".")
    if store.is_name(library) and store.is_name(file) and (not dot or store.is_name(member)):
        return library, file, member if dot else None
    return None


class RecordProducer:
    """Sends a member's records: in ASCII as lines (trailing blanks trimmed, CR LF after each)
    converted by conversion, in binary as fixed-length records padded with blanks to the file's
    data length. A described file's EBCDIC records are converted one by one as text, whatever
    their fields hold, as the host does."""

    def __init__(self, member, ascii, conversion):
        self._batches = member.record_batches()
        self._ascii = ascii
        self._conversion = conversion
        self._length = member.file.data_length
        self._described = member.file.described

    def more(self):
        for batch in self._batches:
            if batch:
                if self._ascii and self._described:
                    blank = bytes([records.EBCDIC_BLANK])
                    return b"".join(self._conversion.outgoing(record.rstrip(blank)) + b"\r\n" for record in batch)
                if self._ascii:
                    return self._conversion.outgoing(b"".join(record + b"\r\n" for record in batch))
                return b"".join(record.ljust(self._length) for record in batch)
        return b""


def _text_conversion(file_ccsid, described, transfer_ccsid):
    if described:
        return ccsid.EbcdicConversion(file_ccsid, transfer_ccsid)
    return ccsid.Conversion(file_ccsid, transfer_ccsid)


class HostData:
    """What the host adds to a data connection, plain or protected: its completion replies, the
    hold on the first byte it sends at a distance, and an upload committed at its end."""

    _held_producer = None
    _close_when_sent = False

    def push_with_producer(self, producer):
        delay = self.cmd_channel.reply_delay
        if not delay:
            super().push_with_producer(producer)
            return
        # Nothing leaves before the hold is over; the channel counts as in use meanwhile.
        self._initialized = True
        self._held_producer = producer
        self.call_later(delay, self._release)

    def close_when_done(self):
        if self._held_producer is not None:
            self._close_when_sent = True
            return
        super().close_when_done()

    def _release(self):
        producer, self._held_producer = self._held_producer, None
        if self._closed:
            return
        super().push_with_producer(producer)
        if self._close_when_sent:
            super().close_when_done()

    def enable_receiving(self, type, cmd):
        # The upload turns lines into records itself, so the bytes arrive unchanged.
        super().enable_receiving("i", cmd)

    def handle_close(self):
        if self._closed:
            return
        if self.receive:
            self.transfer_finished = True
            failure = self.file_obj.commit()
            if failure:
                reply = f"451 {failure}"
            elif self.file_obj.truncated:
                # The host completes the transfer and says that records were cut, in a line of
                # its own before the usual one.
                reply = (
                    f"226-Data truncated: {self.file_obj.truncated} records received for"
                    f" {self.file_obj.name} were longer than its records.\r\n"
                    "226 File transfer completed successfully."
                )
            else:
                reply = "226 File transfer completed successfully."
        else:
            self.transfer_finished = not self.producer_fifo and self._held_producer is None
            if self.transfer_finished:
                reply = "250 File transfer completed successfully."
            else:
                reply = "426 Connection closed; transfer aborted."
        if self.cmd_channel.reply_delay:
            self.close()
            self.cmd_channel.respond_later(reply)
        else:
            self._resp = (reply, _log.debug)
            self.close()


class HostDataChannel(HostData, DTPHandler):
    """A plain data connection."""


class HostActiveConnector(ActiveDTP):
    """pyftpdlib's connector of an active data connection, which hands its socket over to the data
    channel once connected, yet is closed again at the session's next PORT. By then that socket
    may be closed and its number taken by another session's connection, which the second close
    would take out of the loop for good: once the socket is handed over, closing the connector
    leaves the loop alone."""

    def handle_connect(self):
        super().handle_connect()
        self._fileno = None


class HostSession(FTPHandler):
    """One FTP session, which is one job on the host. Configured by main() through class attributes."""

    proto_cmds = HOST_SUBCOMMANDS
    dtp_handler = HostDataChannel
    active_dtp = HostActiveConnector
    host = None
    users = {}
    transcript = None
    passive_only = False
    initial_namefmt = "0"
    # Seconds every reply is held, as from a host that far away: the greeting, each subcommand
    # (handled that long after it arrives, in order) and the reply that ends a transfer.
    reply_delay = 0.0
    # The connections, counted from 1 over the server's run, that get 421 in place of the
    # greeting, as from a host past its limit of connections for one address.
    refused_connections = frozenset()
    connections_made = 0
    # The upload paths (as sent, in capitals) whose STOR ends the session with 421, as when the
    # server job is ended under a client that is sending.
    ended_at_stor = frozenset()

    def __init__(self, conn, server, ioloop=None):
        self.job = None
        self.namefmt = self.initial_namefmt
        # What text transfers convert through: TYPE A the server's ASCII CCSID, TYPE C n n.
        self.text_ccsid = ccsid.ASCII_CCSID
        self._held_commands = collections.deque()
        # Like the host, which reads the next subcommand once the last one has ended, the session
        # takes a subcommand only after the one before has had its final reply: a 200 to PORT sent
        # once the data connection is made, a transfer's completion.
        self._answered = True
        super().__init__(conn, server, ioloop)

    def handle(self):
        HostSession.connections_made += 1
        if HostSession.connections_made in self.refused_connections:
            self.respond("421 There are too many connections from your internet address.")
            self.close_when_done()
            return
        self._after_reply_delay(self._greet)

    def _greet(self):
        self.push(f"220-QTCP at {GREETING_HOST}.\r\n")
        self.respond("220 Connection will close if idle more than 5 minutes.")

    def _after_reply_delay(self, action):
        """action once the reply delay has passed; at once on a host without one."""
        if self.reply_delay:
            self.call_later(self.reply_delay, action)
        else:
            action()

    def respond_later(self, resp):
        """resp once the reply delay has passed, unless the session has ended by then."""
        self.call_later(self.reply_delay, self._respond_if_open, resp)

    def _respond_if_open(self, resp):
        if not self._closed:
            self.respond(resp)

    def decode(self, line):
        return line.decode("latin-1")

    def push(self, text):
        AsyncChat.push(self, text.encode("latin-1", "replace"))

    def respond(self, resp, logfun=_log.debug):
        super().respond(_HOST_TEXTS.get(resp, resp), logfun)
        if not self._answered and resp[:3].isdigit() and resp[0] != "1":
            self._answered = True
            if self._held_commands:
                self.call_later(0, self._process_held)

    def reply(self, code, lines):
        """A reply of one or more lines."""
        for line in lines[:-1]:
            self.push(f"{code}-{line}\r\n")
        self.respond(f"{code} {lines[-1]}")

    def pre_process_command(self, line, cmd, arg):
        if self.transcript:
            self.transcript.write(("PASS ****" if cmd == "PASS" else line) + "\n")
            self.transcript.flush()
        self._held_commands.append((time.monotonic() + self.reply_delay, line, cmd, arg))
        if len(self._held_commands) > 1 or not self._answered:
            return
        self._after_reply_delay(self._process_held)

    def _process_held(self):
        """Handles the held subcommands that are due, oldest first, each once the one before has
        had its final reply (ABOR excepted), and waits for the next one."""
        while self._held_commands and not self._closed:
            due, line, cmd, arg = self._held_commands[0]
            if not self._answered and cmd[-4:] != "ABOR":
                return
            wait = due - time.monotonic()
            if wait > 0:
                self.call_later(wait, self._process_held)
                return
            self._held_commands.popleft()
            self._answered = False
            self._process(line, cmd, arg)

    def _process(self, line, cmd, arg):
        subcommand = cmd
        if cmd == "SITE" and arg:
            subcommand = "SITE " + arg.split(" ")[0].upper()
        if subcommand not in self.proto_cmds:
            self.respond(f"500 Unknown subcommand {subcommand}.")
            return
        super().pre_process_command(line, cmd, arg)

    def close(self):
        # The job ends before the connection closes, so a client that sees the close sees no QTEMP.
        self._end_job()
        super().close()

    def _end_job(self):
        if self.job:
            self.job.end()
            self.job = None

    def ftp_USER(self, line):
        if self.authenticated:
            self._end_job()
            self.flush_account()
        self.username = line.strip().upper()
        self.respond("331 Enter password.")

    def ftp_PASS(self, line):
        if self.authenticated:
            self.respond(f"503 User {self.username} already logged on.")
            return
        if not self.username:
            self.respond("503 Enter USER subcommand first.")
            return
        if self.users.get(self.username) != line:
            self.respond(f"530 Log on attempt by user {self.username} rejected.")
            self.username = ""
            return
        self.authenticated = True
        self.job = self.host.start_job(self.username)
        self.respond(f"230 {self.username} logged on.")

    def ftp_QUIT(self, line):
        self.respond("221 QUIT subcommand received.")
        if self.data_channel:
            self._quit_pending = True
            self.del_channel()
        else:
            self._shutdown_connecting_dtp()
            self.close_when_done()

    def ftp_SYST(self, line):
        self.respond('215  OS/400 is the remote operating system. The TCP/IP version is "V7R5M0".')

    def ftp_TYPE(self, line):
        words = line.upper().split()
        if words in (["A"], ["A", "N"]):
            self._current_type = "a"
            self.text_ccsid = ccsid.ASCII_CCSID
            self.respond("200 Representation type is ASCII nonprint.")
        elif words[:1] == ["C"]:
            self._type_ccsid(" ".join(words[1:]))
        elif words == ["I"]:
            self._current_type = "i"
            self.respond("200 Representation type is binary IMAGE.")
        else:
            self.respond(f"504 Representation type {line} not supported.")

    def _type_ccsid(self, number):
        if not (number.isdigit() and ccsid.transfer_ccsid_known(int(number))):
            self.respond(f"501 CCSID {number} not valid.")
            return
        self._current_type = "a"
        self.text_ccsid = int(number)
        self.respond(f"200 Representation type is CCSID {self.text_ccsid}.")

    def ftp_NOOP(self, line):
        self.respond("200 NOOP subcommand successful.")

    def ftp_PWD(self, line):
        self.respond(f'257 "{CURRENT_LIBRARY}" is current library.')

    def ftp_SITE_NAMEFMT(self, line):
        # A bare SITE NAMEFMT reports the format in use.
        wanted = line.strip() or self.namefmt
        if wanted in ("0", "1"):
            self.namefmt = wanted
            self.respond(f'250  Now using naming format "{wanted}".')
        else:
            self.respond(f"501 Naming format {wanted} not supported.")

    def ftp_PORT(self, line):
        # Behind a firewall the host cannot connect back to the client.
        if self.passive_only:
            self.respond("425 Unable to open data connection.")
            return
        super().ftp_PORT(line)

    def _path_refused(self, path):
        """Under naming format 1 a path is an integrated file system path: LIB/FILE.MEMBER names
        nothing there."""
        if self.namefmt == "1":
            self.respond("550 No such path or directory.")
            return True
        return False

    def ftp_RCMD(self, line):
        try:
            commands.run(self.job, line)
        except cl.CommandError as failure:
            self.reply(550, [f"Error occurred on command {line}."] + failure.messages)
        else:
            self.respond(f"250 Command {line} successful.")

    def ftp_RETR(self, path):
        if self._path_refused(path):
            return
        name = _object_name(path)
        if name is None:
            self.respond(f"501 Name {path} not valid.")
            return
        library_name, file_name, member_name = name
        try:
            file = self.job.library(library_name).file(file_name)
            member = file.first_member() if member_name is None else file.member(member_name)
        except (store.LibraryNotFound, store.FileNotFound, store.MemberNotFound) as missing:
            self.respond("550 " + _not_found(missing))
            return
        conversion = _text_conversion(file.ccsid, file.described, self.text_ccsid)
        producer = RecordProducer(member, self._current_type == "a", conversion)
        self.respond(f"150 Retrieving member {member.name} in file {file.name} in library {library_name}.")
        if self.data_channel is None:
            self._out_dtp_queue = (producer, True, None, "RETR")
            return
        self.data_channel.cmd = "RETR"
        try:
            self.data_channel.push_with_producer(producer)
            self.data_channel.close_when_done()
        except Exception:
            self.data_channel.handle_error()

    def ftp_STOR(self, path, append=False):
        if self._path_refused(path):
            return
        if path.upper() in self.ended_at_stor:
            self.respond("421 Service not available, closing control connection.")
            self.close_when_done()
            return
        name = _object_name(path)
        if name is None:
            self.respond(f"501 Name {path} not valid.")
            return
        library_name, file_name, member_name = name
        member_name = member_name or file_name
        ascii = self._current_type == "a"
        try:
            library = self.job.library(library_name)
            if not ascii:
                library.file(file_name)
        except (store.LibraryNotFound, store.FileNotFound) as missing:
            self.respond("550 " + _not_found(missing))
            return
        # A missing file is created with the host's default CCSID.
        existing = library.file(file_name) if library.has_file(file_name) else None
        file_ccsid = existing.ccsid if existing else ccsid.DEFAULT_FILE_CCSID
        conversion = _text_conversion(file_ccsid, bool(existing and existing.described), self.text_ccsid)
        upload = store.MemberUpload(library, file_name, member_name, ascii, append, conversion)
        command = "APPE" if append else "STOR"
        self.respond(f"150 Sending file to member {member_name} in file {file_name} in library {library_name}.")
        if self.data_channel is None:
            self._in_dtp_queue = (upload, command)
            return
        self.data_channel.file_obj = upload
        self.data_channel.enable_receiving(self._current_type, command)

    def ftp_APPE(self, path):
        self.ftp_STOR(path, append=True)


def _user(text):
    name, colon, password = text.partition(":")
    if not colon or not name:
        raise argparse.ArgumentTypeError(f"{text!r} is not NAME:PASSWORD")
    return name.upper(), password


def _address(text):
    address, colon, port = text.rpartition(":")
    if not colon or not port.isdigit() or int(port) > 65535:
        raise argparse.ArgumentTypeError(f"{text!r} is not ADDRESS:PORT")
    return address, int(port)


def _milliseconds(text):
    if not text.isdigit() or int(text) > 60000:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number of milliseconds from 0 to 60000")
    return int(text)


def _numbers(text):
    try:
        numbers = frozenset(int(part) for part in text.split(","))
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a list of numbers such as 3,4") from None
    if min(numbers) < 1:
        raise argparse.ArgumentTypeError(f"{text!r}: connections are counted from 1")
    return numbers


def _touched_member(text):
    """LIB/FILE.MEMBER[=YYYY-MM-DDTHH:MM:SS] as (library, file, member, moment or None)."""
    name, equals, stamp = text.partition("=")
    library, slash, rest = name.upper().partition("/")
    file, dot, member = rest.partition(".")
    if not (slash and dot and all(store.is_name(part) for part in (library, file, member))):
        raise argparse.ArgumentTypeError(f"{text!r} is not LIB/FILE.MEMBER[=YYYY-MM-DDTHH:MM:SS]")
    moment = None
    if equals:
        try:
            moment = datetime.datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%S")
        except ValueError:
            raise argparse.ArgumentTypeError(f"{stamp!r} is not YYYY-MM-DDTHH:MM:SS") from None
    return library, file, member, moment


def _touch(root, members):
    """Moves each member's last change and last source update to its moment, as a change of its
    records on the host would; returns the exit code, 1 when a member is missing."""
    for library_name, file_name, member_name, moment in members:
        library = store.Library(library_name, os.path.join(root, library_name))
        try:
            member = library.file(file_name).member(member_name)
        except (store.FileNotFound, store.MemberNotFound):
            print(f"velmora-hostsim: no member {library_name}/{file_name}.{member_name}", file=sys.stderr)
            return 1
        member.records_changed(moment)
    return 0


def _arguments(argv):
    parser = argparse.ArgumentParser(
        prog="velmora-hostsim", description="A substitute IBM i host: FTP server with RCMD, for tests and demos."
    )
    parser.add_argument("--root", required=True, help="folder that holds the host's libraries")
    parser.add_argument("--listen", type=_address, default="127.0.0.1:0", metavar="ADDRESS:PORT",
                        help="address to listen on (default 127.0.0.1:0, port 0 picks a free port)")
    parser.add_argument("--user", type=_user, action="append", metavar="NAME:PASSWORD",
                        help="a user who may log on (repeatable; required unless --touch)")
    parser.add_argument("--demo", action="store_true", help="create the demo library DEMOLIB if it is missing")
    parser.add_argument("--transcript", metavar="FILE", help="write every command line received to FILE")
    parser.add_argument("--language", choices=("it", "en"), default="it", help="language of printed reports")
    parser.add_argument("--namefmt", choices=("0", "1"), default="0", help="naming format at the start of a session")
    parser.add_argument("--passive-only", action="store_true", help="refuse PORT with 425, as behind a firewall")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"), help="offer explicit TLS with this certificate")
    parser.add_argument("--tls-required", action="store_true", help="with --tls: refuse USER and PASS before AUTH")
    parser.add_argument("--refuse-connections", type=_numbers, default=frozenset(), metavar="N,M,...",
                        help="answer the Nth, Mth... connection of the run with 421, as a host past its limit")
    parser.add_argument("--end-at-stor", action="append", default=[], metavar="LIB/FILE.MEMBER",
                        help="answer a STOR of LIB/FILE.MEMBER with 421 and close the session (repeatable)")
    parser.add_argument("--no-runsql", action="store_true",
                        help="a host without RUNSQL: the command is not found, as before 7.1 or its PTF")
    parser.add_argument("--reply-delay", type=_milliseconds, default=0, metavar="MS",
                        help="hold every reply and the first byte sent on each data connection MS milliseconds")
    parser.add_argument("--touch", type=_touched_member, action="append", metavar="LIB/FILE.MEMBER[=STAMP]",
                        help="move the member's change date/time to STAMP (YYYY-MM-DDTHH:MM:SS, default now) "
                             "in the store and exit without serving (repeatable)")
    args = parser.parse_args(argv)
    if not args.user and not args.touch:
        parser.error("--user is required")
    if args.tls_required and not args.tls:
        parser.error("--tls-required needs --tls")
    return args


def _tls_session(certificate, key, required):
    """HostSession with pyftpdlib's explicit TLS on the control and data connections."""
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    # HostDataChannel after pyftpdlib's TLS layer, so that the layer's own calls on a closing
    # connection reach the host's completion replies.
    class TlsDataChannel(TLS_DTPHandler, HostDataChannel):
        pass

    class TlsHostSession(HostSession, TLS_FTPHandler):
        proto_cmds = dict(HOST_SUBCOMMANDS, **{name: TLS_FTPHandler.proto_cmds[name] for name in TLS_SUBCOMMANDS})
        dtp_handler = TlsDataChannel
        certfile = certificate
        keyfile = key
        tls_control_required = required

    return TlsHostSession


def main(argv):
    args = _arguments(argv)
    logging.basicConfig(level=logging.WARNING, format="velmora-hostsim: %(message)s")
    root = os.path.abspath(args.root)
    if args.touch:
        return _touch(root, args.touch)
    os.makedirs(root, exist_ok=True)
    if args.demo:
        demo.seed(root)
    HostSession.host = Host(root, args.language, SYSTEM_NAME, runsql=not args.no_runsql)
    HostSession.users = dict(args.user)
    transcript = open(args.transcript, "a", encoding="latin-1", newline="\n") if args.transcript else None
    HostSession.transcript = transcript
    HostSession.passive_only = args.passive_only
    HostSession.initial_namefmt = args.namefmt
    HostSession.reply_delay = args.reply_delay / 1000
    HostSession.refused_connections = args.refuse_connections
    HostSession.ended_at_stor = frozenset(path.upper() for path in args.end_at_stor)
    session = _tls_session(*args.tls, args.tls_required) if args.tls else HostSession
    stopping = []
    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda number, frame: stopping.append(number))
    server = FTPServer(args.listen, session)
    address, port = server.address
    print(f"listening on {address}:{port}", flush=True)
    # One poll at a time, so that a signal stops the server between two events, never inside one.
    # The poll ends in time for the next held reply. pyftpdlib takes a timeout of 0 for no timeout at
    # all, so a call that is due already still waits a millisecond.
    wait = _POLL_SECONDS
    while not stopping:
        soonest = server.ioloop.loop(wait, blocking=False)
        wait = _POLL_SECONDS if soonest is None else min(_POLL_SECONDS, max(soonest, _SHORTEST_POLL))
    server.close_all()
    HostSession.host.shutdown()
    if transcript:
        transcript.close()
    return 0
