#!/usr/bin/python3
"""velmora-cli.exe under Wine over explicit FTP over TLS (Schannel) against Debian's vsftpd on
loopback: GetData and SetData in passive and active mode with a certificate from a test CA given
as --ca-file, and the certificates refused before USER.

Wine's Schannel resumes no TLS session, so vsftpd runs with require_ssl_reuse=NO here.

Run by ctest in the Windows cross build:
  tls_under_wine.py --emulator WINE --cli velmora-cli.exe
"""

import argparse
import os
import random
import select
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import cli_under_wine as wine
from cli_under_wine import read_file, text_mode, windows_path, write_file

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_ca import Certificates  # noqa: E402

START_LIMIT = 30
START_ATTEMPTS = 3


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Vsftpd:
    """vsftpd on 127.0.0.1 serving root to anonymous users, TLS required, PORT and PASV allowed.
    Its port is one the system just released; the greeting carries a token of this start so that
    only our own server counts as started, and a start that lost the port is retried."""

    def __init__(self, folder, root, certificate, key):
        self.folder, self.root = folder, root
        self.log_path = os.path.join(folder, "vsftpd.log")
        for _ in range(START_ATTEMPTS):
            if self._start(certificate, key):
                return
        raise RuntimeError("vsftpd did not start")

    def _config(self, banner, certificate, key):
        return "".join(line + "\n" for line in [
            "listen=YES", "listen_address=127.0.0.1", "listen_port=%d" % self.port,
            "background=NO", "run_as_launching_user=YES", "seccomp_sandbox=NO",
            "anonymous_enable=YES", "no_anon_password=YES", "anon_root=" + self.root,
            "local_enable=NO", "write_enable=YES", "anon_upload_enable=YES",
            "anon_other_write_enable=YES", "anon_umask=022", "port_enable=YES",
            "pasv_enable=YES", "connect_from_port_20=NO", "ascii_upload_enable=YES",
            "ascii_download_enable=YES", "max_clients=0", "max_per_ip=0",
            "log_ftp_protocol=YES", "xferlog_enable=YES", "xferlog_std_format=NO",
            "vsftpd_log_file=" + self.log_path, "dual_log_enable=NO", "syslog_enable=NO",
            "ftpd_banner=" + banner,
            "ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=YES",
            "force_anon_data_ssl=YES", "require_ssl_reuse=NO", "ssl_ciphers=HIGH",
            "rsa_cert_file=" + certificate, "rsa_private_key_file=" + key])

    def _start(self, certificate, key):
        self.port = free_port()
        banner = "velmora test server %d" % random.getrandbits(64)
        config = os.path.join(self.folder, "vsftpd.conf")
        with open(config, "w") as out:
            out.write(self._config(banner, certificate, key))
        self.output = open(os.path.join(self.folder, "vsftpd.out"), "wb")
        self.process = subprocess.Popen(["/usr/sbin/vsftpd", config], stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + START_LIMIT
        while time.monotonic() < deadline and self.process.poll() is None:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=5) as probe:
                    greeting = b""
                    while not greeting.endswith(b"\r\n"):
                        if not select.select([probe], [], [], 5)[0]:
                            break
                        chunk = probe.recv(512)
                        if not chunk:
                            break
                        greeting += chunk
                    if greeting == ("220 %s\r\n" % banner).encode():
                        return True
                    break
            except OSError:
                time.sleep(0.02)  # not listening yet
        self.stop()
        return False

    def commands(self):
        """The FTP commands vsftpd received, in its log's words ("AUTH TLS", "USER anonymous")."""
        if not os.path.exists(self.log_path):
            return []
        marker = '", "'
        found = []
        for line in read_file(self.log_path).decode("latin-1").splitlines():
            if "FTP command:" in line and marker in line:
                found.append(line.split(marker, 1)[1].rstrip('"'))
        return found

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.output.close()


RECORDS = b"REC1  \nREC2 \xe0\n"


class TlsUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.TemporaryDirectory(prefix="velmora-certs-")
        cls.certificates = Certificates(cls.keys.name)
        cls.loopback = cls.certificates.server("loopback", "IP:127.0.0.1,DNS:localhost")
        cls.elsewhere = cls.certificates.server("elsewhere", "IP:127.0.0.2,DNS:ftp.example.com")

    @classmethod
    def tearDownClass(cls):
        cls.keys.cleanup()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="velmora-wine-tls-")
        self.root = os.path.join(self.folder.name, "root")
        write_file(os.path.join(self.root, "MYLIB", "CUSTOMERS.CUSTOMERS"), RECORDS)
        os.chmod(os.path.join(self.root, "MYLIB"), 0o777)
        self.work = os.path.join(self.folder.name, "work")
        os.makedirs(self.work)
        self.server = None

    def tearDown(self):
        if self.server:
            self.server.stop()
        self.folder.cleanup()

    def serve(self, certificate):
        self.server = Vsftpd(self.folder.name, self.root, *certificate)

    def cli(self, command, host="127.0.0.1", ca_file=None, passive=True):
        args = ["--host", "%s:%d" % (host, self.server.port), "--user", "anonymous",
                "--work-dir", windows_path(self.work), "--tls",
                "--passive" if passive else "--no-passive"]
        if ca_file:
            args += ["--ca-file", windows_path(ca_file)]
        return wine.run_cli(args + command, self.work, "unused")

    def test_getdata_and_setdata_over_tls_in_both_modes(self):
        self.serve(self.loopback)
        local = os.path.join(self.work, "MYLIB", "CUSTOMERS.DATA")
        member = os.path.join(self.root, "MYLIB", "CUSTOMERS.CUSTOMERS")
        for passive, host in [(True, "127.0.0.1"), (False, "127.0.0.1"), (True, "localhost")]:
            with self.subTest(passive=passive, host=host):
                write_file(member, RECORDS)
                got = self.cli(["getdata", "MYLIB", "CUSTOMERS"], host, self.certificates.ca,
                               passive)
                self.assertEqual(got.code, 0, got.err)
                self.assertEqual(read_file(local), b"REC1  \r\nREC2 \xe0\r\n")
                write_file(local, b"NEW1\r\nNEW2\r\nNEW3 \xe0\r\n")
                put = self.cli(["setdata", "MYLIB", "CUSTOMERS"], host, self.certificates.ca,
                               passive)
                self.assertEqual(put.code, 0, put.err)
                self.assertEqual(read_file(member), b"NEW1\nNEW2\nNEW3 \xe0\n")
        commands = self.server.commands()
        self.assertEqual(commands[:4], ["AUTH TLS", "PBSZ 0", "PROT P", "USER anonymous"])
        self.assertIn("EPSV", commands)
        self.assertTrue(any(command.startswith("PORT 127,0,0,1,") for command in commands))

    def test_certificates_refused_before_user(self):
        cases = [
            ("no CA file", self.loopback, None,
             'The certificate of host "127.0.0.1" is not trusted: '
             "unable to get the certificate's issuer."),
            ("another CA", self.loopback, "other",
             'The certificate of host "127.0.0.1" is not trusted: '
             "unable to get the certificate's issuer."),
            ("another host", self.elsewhere, "ca",
             'The certificate of host "127.0.0.1" is for another host: '
             "its subject alternative names do not include 127.0.0.1."),
        ]
        for name, certificate, ca, message in cases:
            with self.subTest(name):
                self.serve(certificate)
                ca_file = {None: None, "ca": self.certificates.ca,
                           "other": self.certificates.other_ca}[ca]
                result = self.cli(["getdata", "MYLIB", "CUSTOMERS"], ca_file=ca_file)
                self.assertEqual(result.code, 1)
                self.assertTrue(result.err.endswith(text_mode(message.encode() + b"\n")),
                                result.err)
                self.assertEqual(self.server.commands(), ["AUTH TLS"])
                self.assertFalse(os.path.exists(os.path.join(self.work, "MYLIB")))
                self.server.stop()
                os.remove(self.server.log_path)
                self.server = None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--cli", required=True)
    options, rest = parser.parse_known_args()
    wine.EMULATOR, wine.CLI = options.emulator, os.path.abspath(options.cli)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
