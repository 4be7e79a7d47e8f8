"""The host's session: greeting, log on, the simple subcommands and their texts, transcript, jobs."""

import os
import re
import socket
import subprocess
import time

from .hostsim import EXECUTABLE, WAIT, HostSimTestCase, data_connection, command_reply, reply, retrieve, send


class StartAndStop(HostSimTestCase):
    def test_first_line_names_the_port_listened_on(self):
        self.assertRegex(self.host.first_line, r"^listening on 127\.0\.0\.1:\d+$")
        self.assertNotEqual(self.host.port, 0)

    def test_sigterm_ends_the_server_cleanly_even_with_a_session_open(self):
        self.connect()
        self.assertEqual(self.host.stop(), 0)
        self.assertFalse(os.path.exists(self.host.path("_qtemp")))


class LogOn(HostSimTestCase):
    def test_greeting(self):
        ftp = self.connect(user=None)
        self.assertEqual(
            ftp.getwelcome(), "220-QTCP at VELMORA.DEMO.\n220 Connection will close if idle more than 5 minutes."
        )

    def test_log_on_with_the_user_name_in_any_case(self):
        ftp = self.connect(user=None)
        self.assertEqual(ftp.sendcmd("USER devuser"), "331 Enter password.")
        self.assertEqual(ftp.sendcmd("PASS secret"), "230 DEVUSER logged on.")

    def test_refused_log_on(self):
        cases = [("DEVUSER", "wrong", "DEVUSER"), ("nobody", "secret", "NOBODY"), ("DEVUSER", "SECRET", "DEVUSER")]
        for user, password, shown in cases:
            with self.subTest(user=user, password=password):
                ftp = self.connect(user=None)
                self.assertEqual(ftp.sendcmd("USER " + user), "331 Enter password.")
                self.assertEqual(
                    command_reply(ftp, "PASS " + password), f"530 Log on attempt by user {shown} rejected."
                )
                self.assertEqual(command_reply(ftp, "RCMD CRTLIB LIB(X)")[:3], "530")
                ftp.sendcmd("USER DEVUSER")
                self.assertEqual(ftp.sendcmd("PASS secret"), "230 DEVUSER logged on.")

    def test_subcommands_need_a_log_on(self):
        ftp = self.connect(user=None)
        for line in ("RETR DEMOLIB/CUSTOMERS.CUSTOMERS", "RCMD CRTLIB LIB(X)", "TYPE A"):
            with self.subTest(line=line):
                self.assertEqual(command_reply(ftp, line)[:4], "530 ")
        self.assertFalse(os.path.exists(self.host.path("X")))


class Replies(HostSimTestCase):
    def test_texts_of_the_simple_subcommands(self):
        ftp = self.connect()
        cases = [
            ("SYST", '215  OS/400 is the remote operating system. The TCP/IP version is "V7R5M0".'),
            ("TYPE A", "200 Representation type is ASCII nonprint."),
            ("TYPE I", "200 Representation type is binary IMAGE."),
            ("type a", "200 Representation type is ASCII nonprint."),
            ("SITE NAMEFMT 0", '250  Now using naming format "0".'),
            ("PWD", '257 "QGPL" is current library.'),
            ("NOOP", "200 NOOP subcommand successful."),
            ("XYZZY", "500 Unknown subcommand XYZZY."),
            ("LIST", "500 Unknown subcommand LIST."),
            ("SITE FOO 1", "500 Unknown subcommand SITE FOO."),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(command_reply(ftp, line), expected)

    def test_port_reply_then_the_server_connects_for_the_transfer(self):
        self.host.add_library("LIB")
        self.host.add_file("LIB", "F", 10, members={"F": ([b"A"], "", "")})
        ftp = self.connect()
        ftp.sendcmd("TYPE A")
        with socket.create_server(("127.0.0.1", 0)) as listener:
            listener.settimeout(WAIT)
            reply = ftp.sendport("127.0.0.1", listener.getsockname()[1])
            self.assertEqual(reply, "200 PORT subcommand request successful.")
            ftp.sendcmd("RETR LIB/F.F")
            connection, _ = listener.accept()
        with connection:
            self.assertEqual(connection.recv(100), b"A\r\n")
        self.assertEqual(ftp.voidresp(), "250 File transfer completed successfully.")

    def test_quit(self):
        ftp = self.connect()
        self.assertEqual(ftp.quit(), "221 QUIT subcommand received.")


class Transcript(HostSimTestCase):
    def test_every_command_line_with_the_password_hidden(self):
        ftp = self.connect()
        ftp.sendcmd("TYPE A")
        command_reply(ftp, "RCMD CRTLIB LIB(TLIB)")
        command_reply(ftp, "bogus words")
        ftp.quit()
        self.host.stop()
        lines = self.host.transcript_lines()
        self.assertEqual(lines, ["USER DEVUSER", "PASS ****", "TYPE A", "RCMD CRTLIB LIB(TLIB)", "bogus words", "QUIT"])
        with open(self.host.transcript, "rb") as transcript:
            self.assertNotIn(b"secret", transcript.read())

    def test_lines_of_data_transfers_and_of_several_sessions(self):
        first = self.connect()
        second = self.connect("OTHER", "other")
        self.host.add_library("LIB")
        send(first, "LIB/F.M", b"x\r\n")
        command_reply(second, "NOOP")
        lines = self.host.transcript_lines()
        self.assertEqual(lines[:4], ["USER DEVUSER", "PASS ****", "USER OTHER", "PASS ****"])
        self.assertRegex(lines[4], r"^PORT 127,0,0,1,\d+,\d+$")
        self.assertEqual(lines[5:], ["STOR LIB/F.M", "NOOP"])


class Jobs(HostSimTestCase):
    def test_each_session_has_its_own_qtemp_gone_when_the_session_ends(self):
        first = self.connect()
        second = self.connect("OTHER", "other")
        self.assertTrue(
            command_reply(first, "RCMD CRTPF FILE(QTEMP/WORK) RCDLEN(10)").startswith("250 ")
        )
        send(first, "QTEMP/WORK.WORK", b"mine\r\n")
        self.assertEqual(retrieve(first, "QTEMP/WORK.WORK")[1], b"mine\r\n")
        self.assertEqual(
            command_reply(second, "RETR QTEMP/WORK.WORK"), "550 Specified file WORK in library QTEMP not found."
        )
        self.assertTrue(command_reply(second, "RCMD CRTPF FILE(QTEMP/WORK) RCDLEN(10)").startswith("250 "))
        self.assertEqual(len(os.listdir(self.host.path("_qtemp"))), 2)
        self.assertEqual(command_reply(first, "QUIT"), "221 QUIT subcommand received.")
        self.assertEqual(first.sock.recv(1), b"")
        self.assertEqual(len(os.listdir(self.host.path("_qtemp"))), 1)
        self.assertEqual(self.host.stop(), 0)
        self.assertFalse(os.path.exists(self.host.path("_qtemp")))

    def test_a_new_session_starts_with_an_empty_qtemp(self):
        first = self.connect()
        command_reply(first, "RCMD CRTPF FILE(QTEMP/WORK) RCDLEN(10)")
        first.quit()
        later = self.connect()
        self.assertEqual(
            command_reply(later, "RCMD DLTF FILE(QTEMP/WORK)"),
            "550-Error occurred on command DLTF FILE(QTEMP/WORK).\n"
            "550 CPF2105: Object WORK in QTEMP type *FILE not found.",
        )

    def test_logging_on_again_starts_a_new_job(self):
        ftp = self.connect()
        command_reply(ftp, "RCMD CRTPF FILE(QTEMP/WORK) RCDLEN(10)")
        ftp.login("OTHER", "other")
        self.assertEqual(command_reply(ftp, "RETR QTEMP/WORK.WORK")[:4], "550 ")
        self.assertTrue(re.fullmatch(r"\d{6}", os.listdir(self.host.path("_qtemp"))[0]))
        self.assertEqual(len(os.listdir(self.host.path("_qtemp"))), 1)


class NamingFormat(HostSimTestCase):
    def test_site_namefmt_sets_and_reports_the_format(self):
        ftp = self.connect()
        cases = [
            ("SITE NAMEFMT", '250  Now using naming format "0".'),
            ("SITE NAMEFMT 1", '250  Now using naming format "1".'),
            ("SITE NAMEFMT", '250  Now using naming format "1".'),
            ("SITE NAMEFMT 0", '250  Now using naming format "0".'),
            ("SITE NAMEFMT 2", "501 Naming format 2 not supported."),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(command_reply(ftp, line), expected)


class NamingFormatOne(HostSimTestCase):
    options = ("--namefmt", "1", "--demo")

    def test_library_paths_fail_until_format_0(self):
        ftp = self.connect()
        ftp.sendcmd("TYPE A")
        self.assertEqual(command_reply(ftp, "SITE NAMEFMT"), '250  Now using naming format "1".')
        ftp.makepasv()
        self.assertEqual(command_reply(ftp, "RETR DEMOLIB/CUSTOMERS.CUSTOMERS"), "550 No such path or directory.")
        ftp = self.connect()
        ftp.sendcmd("TYPE A")
        ftp.sendcmd("SITE NAMEFMT 0")
        preliminary, data, completion = retrieve(ftp, "DEMOLIB/CUSTOMERS.CUSTOMERS", active=False)
        self.assertEqual(completion, "250 File transfer completed successfully.")
        self.assertTrue(data.startswith(b"100001"))


class PassiveOnly(HostSimTestCase):
    options = ("--passive-only", "--demo")

    def test_port_is_refused_and_pasv_works(self):
        ftp = self.connect()
        ftp.sendcmd("TYPE A")
        self.assertEqual(command_reply(ftp, "PORT 127,0,0,1,4,1"), "425 Unable to open data connection.")
        preliminary, data, completion = retrieve(ftp, "DEMOLIB/CUSTOMERS.CUSTOMERS", active=False)
        self.assertEqual(completion, "250 File transfer completed successfully.")
        self.assertTrue(data.startswith(b"100001"))


class RefusedConnections(HostSimTestCase):
    options = ("--refuse-connections", "2,3", "--demo")

    def test_the_numbered_connections_get_421_and_the_others_are_served(self):
        first = self.connect()
        for _ in range(2):
            refused = socket.create_connection(("127.0.0.1", self.host.port), timeout=WAIT)
            with refused, refused.makefile("rb") as lines:
                self.assertEqual(lines.readline(), b"421 There are too many connections from your internet address.\r\n")
                self.assertEqual(lines.readline(), b"")
        fourth = self.connect()
        self.assertEqual(fourth.sendcmd("NOOP"), "200 NOOP subcommand successful.")
        self.assertEqual(first.sendcmd("NOOP"), "200 NOOP subcommand successful.")

    def test_a_list_that_is_not_of_numbers_from_one_is_refused(self):
        for value in ("0", "a,b", "3,"):
            with self.subTest(value=value):
                process = subprocess.run(
                    ["/usr/bin/python3", EXECUTABLE, "--root", self.host.root, "--user", "A:B",
                     "--refuse-connections", value],
                    capture_output=True,
                    text=True,
                    timeout=WAIT,
                )
                self.assertEqual(process.returncode, 2)
                self.assertIn("--refuse-connections", process.stderr)


class ReplyDelay(HostSimTestCase):
    """--reply-delay: the host as if it were far away. Only lower bounds on the time are checked:
    a held reply can be late on a busy machine, never early."""

    DELAY = 0.3
    options = ("--reply-delay", "300", "--demo")

    def test_the_greeting_and_each_reply_are_held_and_pipelined_lines_answered_in_order(self):
        started = time.monotonic()
        ftp = self.connect(user=None)
        self.assertGreaterEqual(time.monotonic() - started, self.DELAY)
        self.assertTrue(ftp.getwelcome().startswith("220-QTCP at VELMORA.DEMO."))
        started = time.monotonic()
        ftp.sock.sendall(b"USER DEVUSER\r\nPASS secret\r\nPWD\r\nNOOP\r\n")
        replies = [reply(ftp) for _ in range(4)]
        self.assertGreaterEqual(time.monotonic() - started, self.DELAY)
        self.assertEqual(
            replies,
            [
                "331 Enter password.",
                "230 DEVUSER logged on.",
                '257 "QGPL" is current library.',
                "200 NOOP subcommand successful.",
            ],
        )

    def test_transfers_in_both_modes_with_the_first_data_byte_held(self):
        ftp = self.connect()
        ftp.sendcmd("TYPE A")
        for active in (True, False):
            with self.subTest(active=active):
                _, connect = data_connection(ftp, active)
                started = time.monotonic()
                ftp.putcmd("RETR DEMOLIB/QRPGLESRC.ORD001")
                with connect() as connection:
                    first = connection.recv(1)
                    # The subcommand and then the data connection's first byte are each held.
                    self.assertGreaterEqual(time.monotonic() - started, 2 * self.DELAY)
                    chunks = [first]
                    while chunk := connection.recv(65536):
                        chunks.append(chunk)
                self.assertEqual(reply(ftp), "150 Retrieving member ORD001 in file QRPGLESRC in library DEMOLIB.")
                self.assertEqual(reply(ftp), "250 File transfer completed successfully.")
                self.assertIn(b"\r\n", b"".join(chunks))
                preliminary, completion = send(ftp, "DEMOLIB/QRPGLESRC.NEW", b"A\r\nB\r\n", active=active)
                self.assertEqual(completion, "226 File transfer completed successfully.")
                self.assertEqual(self.host.member_bytes("DEMOLIB", "QRPGLESRC", "NEW"), b"A\nB\n")

    def test_a_client_gone_while_its_replies_are_held_leaves_the_host_serving(self):
        ftp = self.host.connect()
        ftp.sendcmd("TYPE A")
        _, connect = data_connection(ftp, False)
        ftp.sock.sendall(b"RETR DEMOLIB/QRPGLESRC.ORD001\r\nNOOP\r\n")
        connect().close()
        ftp.sock.close()
        ftp.close()
        other = self.connect()
        self.assertEqual(other.sendcmd("NOOP"), "200 NOOP subcommand successful.")

    def test_a_delay_that_is_not_a_number_of_milliseconds_is_refused(self):
        for value in ("-1", "abc", "60001"):
            with self.subTest(value=value):
                process = subprocess.run(
                    ["/usr/bin/python3", EXECUTABLE, "--root", self.host.root, "--user", "A:B", "--reply-delay", value],
                    capture_output=True,
                    text=True,
                    timeout=WAIT,
                )
                self.assertEqual(process.returncode, 2)
                self.assertIn("--reply-delay", process.stderr)


class ActiveModeSessions(HostSimTestCase):
    options = ("--demo",)

    def test_a_session_that_opens_after_an_active_transfer_survives_the_next_port(self):
        # The second session's connection takes the number of the first one's closed data
        # socket on the host; the first session's next PORT must leave it in the loop.
        first = self.connect()
        first.sendcmd("TYPE A")
        for _ in range(2):
            self.assertEqual(retrieve(first, "DEMOLIB/QRPGLESRC.ORD001")[2], "250 File transfer completed successfully.")
            second = self.connect()
            self.assertEqual(second.sendcmd("NOOP"), "200 NOOP subcommand successful.")
        completion = retrieve(first, "DEMOLIB/QRPGLESRC.ORD001")[2]
        self.assertEqual(completion, "250 File transfer completed successfully.")
        self.assertEqual(second.sendcmd("NOOP"), "200 NOOP subcommand successful.")


class Pipelining(HostSimTestCase):
    """A client that writes its next subcommand before the reply to the last one: the host takes
    each subcommand once the one before has ended, so the replies come in the order of the lines,
    both at once and at a distance."""

    options = ("--demo",)

    def test_port_with_its_transfer_and_a_command_after_the_upload_are_answered_in_order(self):
        ftp = self.connect()
        ftp.sendcmd("TYPE A")
        listener = socket.create_server(("127.0.0.1", 0))
        listener.settimeout(WAIT)
        port = listener.getsockname()[1]
        ftp.sock.sendall(
            f"RCMD CRTSRCPF FILE(DEMOLIB/QRPGLESRC) MBR(NEW) RCDLEN(112)\r\n"
            f"PORT 127,0,0,1,{port >> 8},{port & 0xFF}\r\nSTOR DEMOLIB/QRPGLESRC.NEW\r\n".encode()
        )
        with listener:
            connection, _ = listener.accept()
        with connection:
            connection.sendall(b"A\r\nB\r\n")
        ftp.sock.sendall(b"RCMD CHGPFM FILE(DEMOLIB/QRPGLESRC) MBR(NEW) SRCTYPE(CLLE) TEXT('Nuovo')\r\n")
        codes = [reply(ftp)[:3] for _ in range(5)]
        self.assertEqual(codes, ["550", "200", "150", "226", "250"])
        self.assertEqual(self.host.member_bytes("DEMOLIB", "QRPGLESRC", "NEW"), b"A\nB\n")
        member = self.host.file_attributes("DEMOLIB", "QRPGLESRC")["members"]["NEW"]
        self.assertEqual((member["srctype"], member["text"]), ("CLLE", "Nuovo"))

        listener = socket.create_server(("127.0.0.1", 0))
        listener.settimeout(WAIT)
        port = listener.getsockname()[1]
        ftp.sock.sendall(f"PORT 127,0,0,1,{port >> 8},{port & 0xFF}\r\nRETR DEMOLIB/QRPGLESRC.NEW\r\n".encode())
        with listener:
            connection, _ = listener.accept()
        with connection:
            connection.settimeout(WAIT)
            data = b""
            while chunk := connection.recv(65536):
                data += chunk
        self.assertEqual(data, b"A\r\nB\r\n")
        self.assertEqual([reply(ftp)[:3] for _ in range(3)], ["200", "150", "250"])


class PipeliningAtADistance(Pipelining):
    options = ("--demo", "--reply-delay", "50")
