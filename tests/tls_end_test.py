#!/usr/bin/python3
"""velmora-cli over explicit FTP over TLS against a peer that ends the data connection as the
test asks: a transfer ends only with the host's close_notify; one cut without it, between
records or inside one, fails and leaves the local file as it was, and so does the member report;
a host that speaks only TLS 1.0 gets no USER.

Run by ctest:
  tls_end_test.py --cli velmora-cli [--emulator WINE]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import test_ca  # noqa: E402
import tls_fault_peer as peer  # noqa: E402

# Set from the command line before the tests run.
CLI = []
RUN_LIMIT = 120
TRUNCATED = (b"The data connection ended without TLS close_notify: the transfer may be "
             b"incomplete.")

# 10,000 records of 24 bytes and their line ends.
MEMBER = b"".join(b"%06d RECORD OF CUSTOMERS\n" % n for n in range(10000))
OLD_FILE = b"OLD RECORD\r\n"


def windows(path):
    """The path as velmora-cli takes it: under Wine, drive Z: is the Linux root."""
    return "Z:" + path.replace("/", "\\") if len(CLI) > 1 else path


class TlsEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.TemporaryDirectory(prefix="velmora-certs-")
        cls.certificates = test_ca.Certificates(cls.keys.name)
        cls.loopback = cls.certificates.server("loopback", "IP:127.0.0.1,DNS:localhost")
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures",
                               "member_report_en.txt"), "rb") as report:
            cls.report = report.read()

    @classmethod
    def tearDownClass(cls):
        cls.keys.cleanup()

    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="velmora-tls-end-")
        self.local = os.path.join(self.work.name, "MYLIB", "CUSTOMERS.DATA")
        os.makedirs(os.path.dirname(self.local))
        with open(self.local, "wb") as old:
            old.write(OLD_FILE)
        self.server = None

    def tearDown(self):
        if self.server:
            self.server.stop()
        self.work.cleanup()

    def cli(self, command, data, end=peer.CLOSE_NOTIFY, tls10_only=False, passive=True):
        self.server = peer.TlsFaultPeer(*self.loopback, data, end, tls10_only)
        args = ["--host", "127.0.0.1:%d" % self.server.port, "--user", "TESTER", "--work-dir",
                windows(self.work.name), "--tls", "--passive" if passive else "--no-passive",
                "--ca-file", windows(self.certificates.ca)]
        env = dict(os.environ, VELMORA_PASSWORD="secret")
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            code = subprocess.run(CLI + args + command, env=env, stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=err, timeout=RUN_LIMIT).returncode
            out.seek(0)
            err.seek(0)
            return code, out.read(), err.read().replace(b"\r\n", b"\n")

    def files_in_work(self):
        return sorted(os.listdir(os.path.dirname(self.local)))

    def test_transfer_ended_with_close_notify_is_whole(self):
        for passive in (True, False):
            with self.subTest(passive=passive):
                code, _, err = self.cli(["getdata", "MYLIB", "CUSTOMERS"], MEMBER,
                                        passive=passive)
                self.assertEqual(code, 0, err)
                with open(self.local, "rb") as got:
                    self.assertEqual(got.read(), MEMBER.replace(b"\n", b"\r\n"))
                self.server.stop()

    def test_transfer_cut_without_close_notify_fails_and_keeps_the_file(self):
        for end in (peer.CUT, peer.CUT_IN_RECORD):
            for passive in (True, False):
                with self.subTest(end=end, passive=passive):
                    code, _, err = self.cli(["getdata", "MYLIB", "CUSTOMERS"], MEMBER, end,
                                            passive=passive)
                    self.assertEqual(code, 1, err)
                    self.assertTrue(err.endswith(TRUNCATED + b"\n"), err)
                    with open(self.local, "rb") as kept:
                        self.assertEqual(kept.read(), OLD_FILE)
                    self.assertEqual(self.files_in_work(), ["CUSTOMERS.DATA"])
                    self.server.stop()

    def test_member_report_cut_without_close_notify_lists_nothing(self):
        code, out, err = self.cli(["members", "DEVLIB", "QRPGLESRC"], self.report, peer.CUT)
        self.assertEqual(code, 1, err)
        self.assertEqual(out, b"")
        self.assertIn(TRUNCATED, err)

    def test_host_speaking_only_tls_1_0_gets_no_user(self):
        code, _, err = self.cli(["getdata", "MYLIB", "CUSTOMERS"], MEMBER, tls10_only=True)
        self.assertEqual(code, 1, err)
        self.assertEqual(self.server.commands, ["AUTH TLS"])
        if len(CLI) > 1:
            # Wine's Schannel settles on TLS 1.0, which the client then refuses; OpenSSL
            # refuses it in the handshake.
            self.assertTrue(err.endswith(b'Host "127.0.0.1" negotiated TLSv1: TLS 1.2 or later '
                                         b'is required.\n'), err)
        with open(self.local, "rb") as kept:
            self.assertEqual(kept.read(), OLD_FILE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--emulator")
    options, rest = parser.parse_known_args()
    CLI.extend(([options.emulator] if options.emulator else []) + [os.path.abspath(options.cli)])
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
