"""A test CA made with Debian's openssl command, and server certificates it signs, for the
tests that run velmora-cli over explicit FTP over TLS."""

import os
import subprocess


def openssl(*args):
    result = subprocess.run(["/usr/bin/openssl"] + list(args), stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=60)
    if result.returncode != 0:
        raise RuntimeError("openssl %s failed:\n%s" % (args[0], result.stderr.decode()))


class Certificates:
    """A test CA, and certificates it signs for the names given; another CA that signs none."""

    def __init__(self, folder):
        self.folder = folder
        self.ca = self._authority("ca", "Velmora test CA")
        self.other_ca = self._authority("other-ca", "Velmora other CA")

    def _authority(self, name, subject):
        base = os.path.join(self.folder, name)
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key",
                "-out", base + ".pem", "-days", "2", "-subj", "/CN=" + subject)
        return base + ".pem"

    def server(self, name, alt_names):
        """A certificate for alt_names ("IP:127.0.0.1,DNS:localhost"): (certificate, key)."""
        base = os.path.join(self.folder, name)
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-out",
                base + ".csr", "-subj", "/CN=" + name)
        with open(base + ".ext", "w") as ext:
            ext.write("subjectAltName=%s\n" % alt_names)
        openssl("x509", "-req", "-in", base + ".csr", "-CA", self.ca, "-CAkey",
                self.ca[:-4] + ".key", "-CAcreateserial", "-out", base + ".pem", "-days", "2",
                "-extfile", base + ".ext")
        return base + ".pem", base + ".key"
