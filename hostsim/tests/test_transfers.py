"""Member transfers: records to lines on RETR, lines to records on STOR and APPE, missing objects."""

import os
import tempfile
import unittest

from velmora_hostsim import store

from .hostsim import HostSimTestCase, command_reply, retrieve, send

RECORDS = [b"FIRST   ", b"", b"  SECOND \xe8\xff", b"X" * 25]


class Retrieve(HostSimTestCase):
    def setUp(self):
        super().setUp()
        self.host.add_library("LIB")
        self.host.add_file("LIB", "DATA", 20, members={"DATA": (RECORDS, "", "")})
        self.ftp = self.connect()
        self.ftp.sendcmd("TYPE A")

    def test_records_come_as_lines_with_cr_lf_in_active_and_passive_mode(self):
        for active in (True, False):
            with self.subTest(active=active):
                preliminary, data, completion = retrieve(self.ftp, "lib/Data.data", active)
                self.assertEqual(preliminary, "150 Retrieving member DATA in file DATA in library LIB.")
                self.assertEqual(data, b"FIRST\r\n\r\n  SECOND \xe8\xff\r\n" + b"X" * 20 + b"\r\n")
                self.assertEqual(completion, "250 File transfer completed successfully.")

    def test_missing_objects_and_bad_names(self):
        cases = [
            ("NOLIB/DATA.DATA", "550 Specified library NOLIB not found."),
            ("LIB/NOFILE.DATA", "550 Specified file NOFILE in library LIB not found."),
            ("lib/data.nombr", "550 Specified member NOMBR not found in file DATA in library LIB."),
            ("LIB/DATA.", "501 Name LIB/DATA. not valid."),
            ("LIB/ELEVENCHARS.X", "501 Name LIB/ELEVENCHARS.X not valid."),
            ("/DATA.DATA", "501 Name /DATA.DATA not valid."),
        ]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(command_reply(self.ftp, "RETR " + name), expected)

    def test_without_a_member_name_the_first_member_comes(self):
        self.host.add_file("LIB", "TWO", 10, members={"B": ([b"b"], "", ""), "A": ([b"a"], "", "")})
        self.host.add_file("LIB", "NONE", 10)
        self.assertEqual(retrieve(self.ftp, "LIB/TWO")[1], b"a\r\n")
        self.assertEqual(
            command_reply(self.ftp, "RETR LIB/NONE"), "550 Specified member *FIRST not found in file NONE in library LIB."
        )

    def test_an_empty_member_gives_no_data(self):
        self.host.add_file("LIB", "EMPTY", 10, members={"EMPTY": ([], "", "")})
        self.assertEqual(retrieve(self.ftp, "LIB/EMPTY.EMPTY")[1:], (b"", "250 File transfer completed successfully."))

    def test_binary_gives_fixed_length_records(self):
        self.ftp.sendcmd("TYPE I")
        expected = b"FIRST".ljust(20) + b" " * 20 + b"  SECOND \xe8\xff".ljust(20) + b"X" * 20
        self.assertEqual(retrieve(self.ftp, "LIB/DATA.DATA")[1], expected)

    def test_an_object_written_into_the_store_while_running_is_served(self):
        self.host.add_library("LATER")
        self.host.add_file("LATER", "F", 5, members={"M": ([b"new"], "", "")})
        self.assertEqual(retrieve(self.ftp, "LATER/F.M")[1], b"new\r\n")


class Store(HostSimTestCase):
    def setUp(self):
        super().setUp()
        self.host.add_library("LIB")
        self.host.add_file("LIB", "DATA", 20, members={"OLD": ([b"old record"], "", "")})
        self.host.add_file("LIB", "SRC", 24, "*SRC", {"PGM": ([b"old source"], "RPGLE", "Kept text")})
        self.ftp = self.connect()
        self.ftp.sendcmd("TYPE A")

    def test_line_ends_and_blanks(self):
        cases = [
            (b"A\r\nB\r\n", [b"A", b"B"]),
            (b"A\rB\nC", [b"A", b"B", b"C"]),
            (b"A\n\rB", [b"A", b"", b"B"]),
            (b"A\r\n\r\n", [b"A", b""]),
            (b"\r\n", [b""]),
            (b"", []),
            (b"trailing   \r\n  lead\r\n", [b"trailing", b"  lead"]),
            (b"\xe8\x80\xff\x00\r\n", [b"\xe8\x80\xff\x00"]),
        ]
        for data, records in cases:
            for active, pieces in ((True, 1), (False, 3)):
                with self.subTest(data=data, active=active):
                    preliminary, completion = send(self.ftp, "LIB/DATA.OLD", data, active=active, pieces=pieces)
                    self.assertEqual(preliminary, "150 Sending file to member OLD in file DATA in library LIB.")
                    self.assertEqual(completion, "226 File transfer completed successfully.")
                    self.assertEqual(self.host.member_bytes("LIB", "DATA", "OLD"), b"".join(r + b"\n" for r in records))
                    self.assertEqual(retrieve(self.ftp, "LIB/DATA.OLD")[1], b"".join(r + b"\r\n" for r in records))

    def test_lines_are_cut_to_the_record_length_less_twelve_in_a_source_file_and_the_reply_says_so(self):
        completion = send(self.ftp, "LIB/SRC.PGM", b"123456789012345\r\nshort\r\n12345678901234567\r\n")[1]
        self.assertEqual(self.host.member_bytes("LIB", "SRC", "PGM"), b"123456789012\nshort\n123456789012\n")
        self.assertEqual(
            completion,
            "226-Data truncated: 2 records received for LIB/SRC.PGM were longer than its records.\n"
            "226 File transfer completed successfully.",
        )
        completion = send(self.ftp, "LIB/DATA.OLD", b"abcdefghijklmnopqrstuvwxyz\r\n")[1]
        self.assertEqual(self.host.member_bytes("LIB", "DATA", "OLD"), b"abcdefghijklmnopqrst\n")
        self.assertTrue(completion.startswith("226-Data truncated: 1 records received for LIB/DATA.OLD "))
        # Blanks beyond the record are padding: nothing is lost, so nothing is said.
        completion = send(self.ftp, "LIB/SRC.PGM", b"123456789012      \r\n")[1]
        self.assertEqual(completion, "226 File transfer completed successfully.")

    def test_a_source_file_of_record_length_112_keeps_100_characters_a_line(self):
        self.host.add_file("LIB", "QRPGLESRC", 112, "*SRC")
        line = bytes(range(ord("A"), ord("Z") + 1)) * 5
        completion = send(self.ftp, "LIB/QRPGLESRC.M1", line[:120] + b"\r\n" + line[:100] + b"\r\n")[1]
        self.assertEqual(self.host.member_bytes("LIB", "QRPGLESRC", "M1"), line[:100] + b"\n" + line[:100] + b"\n")
        self.assertTrue(completion.startswith("226-Data truncated: 1 records "), completion)

    def test_store_keeps_source_type_and_text_and_a_new_member_has_none(self):
        send(self.ftp, "LIB/SRC.PGM", b"new\r\n")
        send(self.ftp, "LIB/SRC.NEWPGM", b"new\r\n")
        members = self.host.file_attributes("LIB", "SRC")["members"]
        self.assertEqual((members["PGM"]["srctype"], members["PGM"]["text"]), ("RPGLE", "Kept text"))
        self.assertEqual((members["NEWPGM"]["srctype"], members["NEWPGM"]["text"]), ("", ""))

    def test_a_missing_file_is_created_with_the_length_of_the_longest_line(self):
        preliminary, completion = send(self.ftp, "lib/newfile.mbr", b"ab\r\nabcdef  \r\nabc\r\n")
        self.assertEqual(preliminary, "150 Sending file to member MBR in file NEWFILE in library LIB.")
        self.assertEqual(completion, "226 File transfer completed successfully.")
        attributes = self.host.file_attributes("LIB", "NEWFILE")
        self.assertEqual((attributes["type"], attributes["rcdlen"]), ("*DATA", 8))
        self.assertEqual(self.host.member_bytes("LIB", "NEWFILE", "MBR"), b"ab\nabcdef\nabc\n")

    def test_without_a_member_name_the_member_is_named_after_the_file(self):
        send(self.ftp, "LIB/DATA", b"x\r\n")
        self.assertEqual(self.host.member_bytes("LIB", "DATA", "DATA"), b"x\n")

    def test_a_missing_library_is_refused(self):
        self.assertEqual(command_reply(self.ftp, "STOR NOLIB/F.M"), "550 Specified library NOLIB not found.")
        self.assertFalse(os.path.exists(self.host.path("NOLIB")))

    def test_append_adds_records_and_creates_a_missing_member(self):
        preliminary, completion = send(self.ftp, "LIB/DATA.OLD", b"more\r\n", "APPE")
        self.assertEqual(preliminary, "150 Sending file to member OLD in file DATA in library LIB.")
        self.assertEqual(completion, "226 File transfer completed successfully.")
        send(self.ftp, "LIB/DATA.FRESH", b"first", "APPE")
        self.assertEqual(self.host.member_bytes("LIB", "DATA", "OLD"), b"old record\nmore\n")
        self.assertEqual(self.host.member_bytes("LIB", "DATA", "FRESH"), b"first\n")

    def test_binary_data_is_cut_into_records_of_the_record_length(self):
        self.host.add_file("LIB", "BIN", 4, members={"M": ([b"keep"], "", "")})
        self.ftp.sendcmd("TYPE I")
        self.assertEqual(send(self.ftp, "LIB/BIN.M", b"ABCDEF\rH  IJ")[1], "226 File transfer completed successfully.")
        self.assertEqual(self.host.member_bytes("LIB", "BIN", "M"), b"ABCD\nEF\rH\n  IJ\n")
        refused = "451 Record 2 of member M contains a line feed."
        self.assertEqual(send(self.ftp, "LIB/BIN.M", b"ABCDE\nGH")[1], refused)
        self.assertEqual(self.host.member_bytes("LIB", "BIN", "M"), b"ABCD\nEF\rH\n  IJ\n")
        self.assertEqual(command_reply(self.ftp, "STOR LIB/NOFILE.M"), "550 Specified file NOFILE in library LIB not found.")

    def test_a_member_of_thousands_of_lines_round_trips(self):
        lines = [(b"%05d:" % number) + b"abc" * (number % 30) for number in range(20000)]
        data = b"".join(line + b"\r\n" for line in lines)
        self.host.add_file("LIB", "BIG", 100)
        send(self.ftp, "LIB/BIG.BIG", data, pieces=7)
        self.assertEqual(retrieve(self.ftp, "LIB/BIG.BIG")[1], data)


class UploadPieces(unittest.TestCase):
    """Line ends that fall across two pieces of received data end one line, as in one piece."""

    def test_every_split_of_the_data(self):
        data = b"A\r\nB\rC\n\rD\r\n\r\nE\r"
        with tempfile.TemporaryDirectory() as folder:
            library = store.Library("LIB", folder)
            library.create_file("F", store.DATA_FILE, 10)
            for split in range(len(data) + 1):
                with self.subTest(split=split):
                    upload = store.MemberUpload(library, "F", "M", ascii=True, append=False)
                    upload.write(data[:split])
                    upload.write(data[split:])
                    self.assertIsNone(upload.commit())
                    upload.close()
                    with open(os.path.join(folder, "F", "M.MBR"), "rb") as member:
                        self.assertEqual(member.read(), b"A\nB\nC\n\nD\n\nE\n")
