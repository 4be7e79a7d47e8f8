#!/usr/bin/python3
"""What `cmake --install` and `cpack` make of a Linux build: the programs, the
desktop entry and its icon in their places, the installed velmora-cli telling
the project's version, the desktop entry's command starting `velmora` on a
work folder of the user's own, and a .deb holding the same files."""

import argparse
import os
import shlex
import stat
import struct
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys = {}
    group = None
    with open(path, encoding="utf-8") as entry:
        for line in entry.read().splitlines():
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                group = line.strip("[]")
                continue
            if group == "Desktop Entry":
                key, _, value = line.partition("=")
                keys[key] = value
    return keys


def unescape_string(value):
    """A desktop entry's string value with its escapes (\\s \\n \\t \\r \\\\) read."""
    out = []
    chars = iter(value)
    for char in chars:
        if char == "\\":
            following = next(chars)
            out.append({"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}[following])
        else:
            out.append(char)
    return "".join(out)


def exec_arguments(value):
    """The arguments of an Exec key as the desktop entry rules read them:
    double quotes group, and inside them a backslash escapes " ` $ and \\."""
    arguments = []
    current = []
    quoted = False
    chars = iter(unescape_string(value))
    started = False
    for char in chars:
        if quoted:
            if char == "\\":
                following = next(chars)
                if following not in '"`$\\':
                    raise ValueError("bad escape in a quoted argument: \\" + following)
                current.append(following)
            elif char == '"':
                quoted = False
            else:
                current.append(char)
        elif char == '"':
            quoted = True
            started = True
        elif char == " ":
            if started:
                arguments.append("".join(current))
                current = []
                started = False
        else:
            if char in "`$\\":
                raise ValueError("reserved character outside quotes: " + char)
            current.append(char)
            started = True
    if quoted:
        raise ValueError("unterminated quote")
    if started:
        arguments.append("".join(current))
    return arguments


def png_size(path):
    with open(path, "rb") as image:
        head = image.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(path + " is not a PNG image")
    return struct.unpack(">II", head[16:24])


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.temp.name, "usr")
        subprocess.run([ARGS.cmake, "--install", ARGS.build, "--prefix", cls.prefix],
                       check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_the_programs_the_entry_and_the_icon_are_in_place(self):
        for program in ("velmora", "velmora-cli"):
            mode = os.stat(os.path.join(self.prefix, "bin", program)).st_mode
            self.assertTrue(mode & stat.S_IXOTH, program)
        entry = desktop_entry(os.path.join(self.prefix, "share/applications/velmora.desktop"))
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "Velmora")
        icon = os.path.join(self.prefix, "share/icons/hicolor/256x256/apps",
                            entry["Icon"] + ".png")
        self.assertEqual(png_size(icon), (256, 256))

    def test_the_installed_cli_tells_the_projects_version(self):
        result = subprocess.run([os.path.join(self.prefix, "bin/velmora-cli"), "--version"],
                                capture_output=True, check=True)
        self.assertEqual(result.stdout, ("velmora-cli %s\n" % ARGS.version).encode())

    def test_the_entry_starts_the_window_on_a_work_folder_in_home(self):
        # A stand-in velmora on PATH says which work folder it was given.
        fake_bin = os.path.join(self.temp.name, "fake-bin")
        os.makedirs(fake_bin, exist_ok=True)
        fake = os.path.join(fake_bin, "velmora")
        with open(fake, "w", encoding="utf-8") as script:
            script.write('#!/bin/sh\nprintf %s "$VELMORA_WORK_DIR"\n')
        os.chmod(fake, 0o755)
        home = os.path.join(self.temp.name, "home with space")
        os.makedirs(home, exist_ok=True)
        entry = desktop_entry(os.path.join(self.prefix, "share/applications/velmora.desktop"))
        arguments = exec_arguments(entry["Exec"])
        result = subprocess.run(arguments, capture_output=True, check=True,
                                env={"HOME": home, "PATH": fake_bin + ":/usr/bin:/bin"})
        work = os.path.join(home, "Velmora")
        self.assertEqual(result.stdout.decode(), work)
        self.assertTrue(os.path.isdir(work))


class Packaged(unittest.TestCase):
    def test_the_deb_holds_the_programs_the_entry_and_the_icon(self):
        with tempfile.TemporaryDirectory() as temp:
            subprocess.run([ARGS.cpack, "-G", "DEB", "--config",
                            os.path.join(ARGS.build, "CPackConfig.cmake"), "-B", temp],
                           check=True, stdout=subprocess.DEVNULL)
            debs = [name for name in os.listdir(temp) if name.endswith(".deb")]
            self.assertEqual(len(debs), 1, debs)
            deb = os.path.join(temp, debs[0])
            listing = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True,
                                     check=True, text=True).stdout
            files = {line.split()[-1] for line in listing.splitlines()}
            for path in ("./usr/bin/velmora", "./usr/bin/velmora-cli",
                         "./usr/share/applications/velmora.desktop",
                         "./usr/share/icons/hicolor/256x256/apps/velmora.png"):
                self.assertIn(path, files)

            def field(name):
                return subprocess.run(["dpkg-deb", "--field", deb, name], capture_output=True,
                                      check=True, text=True).stdout.strip()

            self.assertEqual(field("Package"), "velmora")
            self.assertEqual(field("Version"), ARGS.version)
            self.assertIn("libqt6widgets6", field("Depends"))
            self.assertEqual(field("Recommends"), "qt6-translations-l10n")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--cpack", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
