"""The demo library that --demo seeds: its data file, its source files and what the report says of them."""

import os
import tempfile
import unittest

from velmora_hostsim import demo

from .hostsim import HostSimTestCase, retrieve, send
from .test_commands import parse_report


class DemoLibrary(HostSimTestCase):
    options = ("--demo",)

    def setUp(self):
        super().setUp()
        self.ftp = self.connect()
        self.ftp.sendcmd("TYPE A")

    def test_customer_data_in_fixed_layout(self):
        lines = retrieve(self.ftp, "DEMOLIB/CUSTOMERS.CUSTOMERS")[1].split(b"\r\n")[:-1]
        self.assertGreaterEqual(len(lines), 24)
        rcdlen = self.host.file_attributes("DEMOLIB", "CUSTOMERS")["rcdlen"]
        self.assertEqual(rcdlen, 122)
        self.assertTrue(all(6 < len(line) <= rcdlen and line[:6].isdigit() for line in lines))
        self.assertTrue(lines[0].startswith(b"100001ROSSI FORNITURE SRL           VIA MANZONI 12"))
        self.assertTrue(any(b"\xc8" in line for line in lines))
        self.assertEqual(len({line[:6] for line in lines}), len(lines))

    def test_source_members_with_types_and_descriptions(self):
        expected = {
            "QRPGLESRC": {"ORD001": ("RPGLE", "Order entry"), "DATEUTIL": ("RPGLE", "")},
            "QCLLESRC": {"NIGHTLY": ("CLLE", "Nightly batch run")},
        }
        for file, members in expected.items():
            with self.subTest(file=file):
                command = f"RCMD DSPFD FILE(DEMOLIB/{file}) TYPE(*MBR) OUTPUT(*PRINT)"
                self.assertTrue(self.ftp.sendcmd(command).startswith("250 "))
                self.ftp.sendcmd("RCMD CRTPF FILE(QTEMP/" + file + ") RCDLEN(170)")
                self.ftp.sendcmd(f"RCMD CPYSPLF FILE(QPDSPFD) TOFILE(QTEMP/{file}) JOB(DEVUSER/QPRTJOB) SPLNBR(*LAST)")
                report = retrieve(self.ftp, f"QTEMP/{file}.{file}")[1].decode("latin-1").split("\r\n")
                names, texts, types = parse_report(report)
                for name, (source_type, text) in members.items():
                    self.assertEqual((types[name], texts[name]), (source_type, text))
                self.assertGreaterEqual(len(names), 2)
        self.assertEqual(parse_report(report)[1]["CUSTSAV"], "Save the customer file")

    def test_source_fits_its_record_length(self):
        for file in ("QRPGLESRC", "QCLLESRC", "QDDSSRC", "QEUROSRC"):
            attributes = self.host.file_attributes("DEMOLIB", file)
            self.assertEqual((attributes["type"], attributes["rcdlen"]), ("*SRC", 112))
            for member in attributes["members"]:
                with self.subTest(file=file, member=member):
                    records = self.host.member_bytes("DEMOLIB", file, member).split(b"\n")[:-1]
                    self.assertGreater(len(records), 5)
                    self.assertTrue(all(len(record) <= 100 for record in records))

    def test_source_lines_carry_varied_dates_and_ascending_numbers(self):
        for file in ("QRPGLESRC", "QCLLESRC", "QDDSSRC", "QEUROSRC"):
            for member in self.host.file_attributes("DEMOLIB", file)["members"]:
                with self.subTest(file=file, member=member):
                    stamps = self.host.member_stamps("DEMOLIB", file, member)
                    records = self.host.member_bytes("DEMOLIB", file, member).split(b"\n")[:-1]
                    self.assertEqual(len(stamps), len(records))
                    numbers = [int(stamp[:6]) for stamp in stamps]
                    self.assertEqual(numbers, sorted(set(numbers)))
                    self.assertGreater(len({stamp[6:] for stamp in stamps}), 1)
        dates = self.host.member_stamps("DEMOLIB", "QRPGLESRC", "CUSTINQ")
        self.assertEqual([stamp[6:] for stamp in dates[:3]], ["000000"] * 3)

    def test_italian_comments_and_the_euro_sign_need_the_right_ccsid(self):
        self.assertEqual(self.host.file_attributes("DEMOLIB", "QEUROSRC")["ccsid"], 1144)
        under_819 = retrieve(self.ftp, "DEMOLIB/QEUROSRC.LISTINO")[1]
        self.assertNotIn(b"\x80", under_819)
        self.assertIn("(à è ì ò ù \x1a)".encode("latin-1"), under_819)
        self.ftp.sendcmd("TYPE C 1208")
        under_1208 = retrieve(self.ftp, "DEMOLIB/QEUROSRC.LISTINO")[1].decode("utf-8")
        self.assertIn("(à è ì ò ù €)", under_1208)
        self.assertNotIn("\x1a", under_1208)

    def test_set_data_round_trip(self):
        original = retrieve(self.ftp, "DEMOLIB/CUSTOMERS.CUSTOMERS")[1]
        changed = original.replace(b"MILANO", b"MONZA ")
        send(self.ftp, "DEMOLIB/CUSTOMERS.CUSTOMERS", changed)
        self.assertEqual(retrieve(self.ftp, "DEMOLIB/CUSTOMERS.CUSTOMERS")[1], changed)


class Seeding(unittest.TestCase):
    def test_an_existing_demo_library_is_left_as_it_is(self):
        with tempfile.TemporaryDirectory() as root:
            demo.seed(root)
            member = os.path.join(root, "DEMOLIB", "CUSTOMERS", "CUSTOMERS.MBR")
            with open(member, "wb") as data:
                data.write(b"changed\n")
            demo.seed(root)
            with open(member, "rb") as data:
                self.assertEqual(data.read(), b"changed\n")
