"""An FTP server over explicit TLS on 127.0.0.1 that ends its data connections as a test asks:
with close_notify as a sound server does, or cut without it (between records or inside one),
and that can speak TLS 1.0 alone. It answers the client's login, EPSV or PORT, RCMD (250) and
STOR; every RETR sends the same bytes, but that of DSPFFD's outfile, which describes a file of one
character field. It records the command lines it receives."""

import socket
import ssl
import threading
import warnings

WAIT_LIMIT = 30  # seconds for any read or accept: a broken client fails the test, never hangs it

# DSPFFD's outfile for a file of one character field of 40 bytes, as a text transfer brings it:
# the number of fields (zoned, at 120), the name (140), the place (zoned, 150), the length (zoned,
# 160), digits and decimals (zoned, 165 and 167), the type (322).
LAYOUT = (b" " * 119 + b"00001" + b" " * 15 + b"CUSTOMERS " + b"00001" + b" " * 5 + b"00040"
          + b"0000" + b" " * 153 + b"A\r\n")

# How a data connection of RETR ends.
CLOSE_NOTIFY = "close_notify"
CUT = "cut"  # half the data in whole records, then the socket closed without close_notify
CUT_IN_RECORD = "cut_in_record"  # the socket closed half-way through the records' bytes


class TlsFaultPeer:
    def __init__(self, certificate, key, data, end=CLOSE_NOTIFY, tls10_only=False):
        self.data, self.end = data, end
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(certificate, key)
        if tls10_only:
            self.context.set_ciphers("DEFAULT:@SECLEVEL=0")
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", DeprecationWarning)  # as old as the hosts it plays
                self.context.minimum_version = ssl.TLSVersion.TLSv1
                self.context.maximum_version = ssl.TLSVersion.TLSv1
        self.commands = []
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.listener.settimeout(0.05)  # so that stop() is seen at once
        self.port = self.listener.getsockname()[1]
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def stop(self):
        self.stopping.set()
        self.thread.join(WAIT_LIMIT)
        self.listener.close()

    def _serve(self):
        while not self.stopping.is_set():
            try:
                control, _ = self.listener.accept()
            except socket.timeout:
                continue
            threading.Thread(target=self._session, args=(control,), daemon=True).start()

    def _session(self, control):
        control.settimeout(WAIT_LIMIT)
        session = _Session(self, control)
        try:
            session.run()
        except (OSError, ssl.SSLError):
            pass
        finally:
            session.close()


class _Session:
    def __init__(self, peer, control):
        self.peer, self.control = peer, control
        self.pending = b""
        self.passive = None
        self.active = None

    def close(self):
        if self.passive:
            self.passive.close()
        self.control.close()

    def reply(self, line):
        self.control.sendall(line.encode() + b"\r\n")

    def read_line(self):
        while b"\n" not in self.pending:
            chunk = self.control.recv(4096)
            if not chunk:
                return None
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.rstrip(b"\r").decode("latin-1")

    def run(self):
        self.reply("220 Velmora TLS test server.")
        while (line := self.read_line()) is not None:
            self.peer.commands.append("PASS ****" if line.startswith("PASS ") else line)
            verb = line.split(" ", 1)[0].upper()
            handler = getattr(self, "_" + verb, None)
            if handler is None:
                self.reply("502 Command not implemented.")
            elif handler(line) is False:
                return

    def _AUTH(self, line):
        self.reply("234 Security environment established; ready for negotiation.")
        self.control = self.peer.context.wrap_socket(self.control, server_side=True)

    def _PBSZ(self, line):
        self.reply("200 PBSZ=0")

    def _PROT(self, line):
        self.reply("200 Protection level set to P.")

    def _USER(self, line):
        self.reply("331 Enter password.")

    def _PASS(self, line):
        self.reply("230 Logged on.")

    def _TYPE(self, line):
        self.reply("200 Type set.")

    def _SYST(self, line):
        self.reply("215 UNIX Type: L8")

    def _RCMD(self, line):
        self.reply("250 Command %s successful." % line.split(" ")[1])

    def _EPSV(self, line):
        self.passive = socket.create_server(("127.0.0.1", 0))
        self.passive.settimeout(WAIT_LIMIT)
        self.reply("229 Entering Extended Passive Mode (|||%d|)" % self.passive.getsockname()[1])

    def _PORT(self, line):
        numbers = [int(n) for n in line.split(" ", 1)[1].split(",")]
        self.active = (".".join(map(str, numbers[:4])), numbers[4] * 256 + numbers[5])
        self.reply("200 PORT command successful.")

    def _QUIT(self, line):
        self.reply("221 Goodbye.")
        return False

    def _open_data(self):
        if self.active:
            data = socket.create_connection(self.active, timeout=WAIT_LIMIT)
            self.active = None
        else:
            data, _ = self.passive.accept()
            self.passive.close()
            self.passive = None
        data.settimeout(WAIT_LIMIT)
        return _DataLink(data, self.peer.context)

    def _RETR(self, line):
        self.reply("150 Opening data connection.")
        link = self._open_data()
        if line.split(" ", 1)[1] == "QTEMP/VLMFFD.VLMFFD":
            link.send(LAYOUT)
            link.close_notify()
            self.reply("226 Transfer complete.")
            return
        data, end = self.peer.data, self.peer.end
        if end == CUT:
            link.send(data[:len(data) // 2])
            link.cut()
        elif end == CUT_IN_RECORD:
            link.send_records_cut_half_way(data)
        else:
            link.send(data)
            link.close_notify()
        self.reply("226 Transfer complete.")

    def _STOR(self, line):
        self.reply("150 Opening data connection.")
        link = self._open_data()
        link.receive_all()
        self.reply("226 Transfer complete.")


class _DataLink:
    """The server's end of one protected data connection, its TLS records made in memory so that
    the connection can end exactly where a test wants it to."""

    def __init__(self, sock, context):
        self.sock = sock
        self.incoming, self.outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        self.tls = context.wrap_bio(self.incoming, self.outgoing, server_side=True)
        while True:
            try:
                self.tls.do_handshake()
                break
            except ssl.SSLWantReadError:
                self._flush()
                self._receive()
        self._flush()

    def _receive(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise OSError("the client closed the data connection")
        self.incoming.write(chunk)

    def _flush(self):
        pending = self.outgoing.read()
        if pending:
            self.sock.sendall(pending)

    def send(self, data):
        self.tls.write(data)
        self._flush()

    def send_records_cut_half_way(self, data):
        self.tls.write(data)
        records = self.outgoing.read()
        self.sock.sendall(records[:len(records) // 2])
        self.sock.close()

    def cut(self):
        self.sock.close()

    def close_notify(self):
        try:
            self.tls.unwrap()
        except ssl.SSLWantReadError:
            pass  # the client's own close_notify is not waited for
        self._flush()
        self.sock.close()

    def receive_all(self):
        while True:
            try:
                if not self.tls.read(65536):
                    break
            except ssl.SSLWantReadError:
                chunk = self.sock.recv(65536)
                if not chunk:
                    break
                self.incoming.write(chunk)
            except ssl.SSLZeroReturnError:
                break
        self.sock.close()
