"""Character sets: a file's CCSID decides what its members hold, the session's TYPE what bytes its
text transfers carry; what the target cannot hold becomes the substitution character."""

import unittest

from velmora_hostsim import ccsid

from .hostsim import HostSimTestCase, command_reply, retrieve, send

# "prezzo 5 € - città" as a file of CCSID 1144 stores it: the euro sign where Latin-1 has ¤.
EURO_RECORD = b"prezzo 5 \xa4 - citt\xe0"
EURO_TEXT = "prezzo 5 € - città"


class TransferType(HostSimTestCase):
    def setUp(self):
        super().setUp()
        self.host.add_library("LIB")
        self.host.add_file("LIB", "EURO", 40, members={"EURO": ([EURO_RECORD], "", "")}, ccsid=1144)
        self.host.add_file("LIB", "PLAIN", 40, members={"PLAIN": ([b"citt\xe0 \xa4"], "", "")})
        self.ftp = self.connect()

    def test_replies_to_type(self):
        cases = [
            ("TYPE C 1208", "200 Representation type is CCSID 1208."),
            ("TYPE C 923", "200 Representation type is CCSID 923."),
            ("TYPE C 4242", "501 CCSID 4242 not valid."),
            ("TYPE C UTF8", "501 CCSID UTF8 not valid."),
            ("TYPE A", "200 Representation type is ASCII nonprint."),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(command_reply(self.ftp, line), expected)

    def test_a_member_comes_in_the_transfers_ccsid(self):
        # Under TYPE A the server's ASCII CCSID, 819, has no euro sign.
        cases = [
            ("A", "EURO", b"prezzo 5 \x1a - citt\xe0\r\n"),
            ("C 819", "EURO", b"prezzo 5 \x1a - citt\xe0\r\n"),
            ("C 1208", "EURO", (EURO_TEXT + "\r\n").encode("utf-8")),
            ("C 1252", "EURO", b"prezzo 5 \x80 - citt\xe0\r\n"),
            ("C 923", "EURO", b"prezzo 5 \xa4 - citt\xe0\r\n"),
            ("C 37", "EURO", (EURO_TEXT.replace("€", "\x1a") + "\r\n").encode("cp037")),
            # CCSID 280 holds the currency sign and no euro sign.
            ("C 1208", "PLAIN", "città ¤\r\n".encode("utf-8")),
            ("C 923", "PLAIN", b"citt\xe0 \x1a\r\n"),
        ]
        for type_, file, expected in cases:
            with self.subTest(type=type_, file=file):
                self.ftp.sendcmd("TYPE " + type_)
                self.assertEqual(retrieve(self.ftp, f"LIB/{file}.{file}")[1], expected)

    def test_an_upload_is_stored_in_the_files_ccsid(self):
        utf8 = "è € ¤ ĉ\r\n".encode("utf-8") + b"bad \xff\xc3\r\n"
        cases = [
            # 1144 holds è and €, not ¤ or ĉ; a byte that is no UTF-8 is no character at all.
            ("C 1208", "EURO", utf8, b"\xe8 \xa4 \x1a \x1a\nbad \x1a\x1a\n"),
            ("C 1208", "PLAIN", utf8, b"\xe8 \x1a \xa4 \x1a\nbad \x1a\x1a\n"),
            ("C 1252", "EURO", b"\x80 \x81\r\n", b"\xa4 \x1a\n"),
            ("A", "PLAIN", b"\xe0\xa4\xff\r\n", b"\xe0\xa4\xff\n"),
        ]
        for type_, file, data, stored in cases:
            with self.subTest(type=type_, file=file, data=data):
                self.ftp.sendcmd("TYPE " + type_)
                self.assertEqual(send(self.ftp, f"LIB/{file}.{file}", data)[1], "226 File transfer completed successfully.")
                self.assertEqual(self.host.member_bytes("LIB", file, file), stored)

    def test_utf8_goes_back_unchanged_and_records_count_characters(self):
        self.ftp.sendcmd("TYPE C 1208")
        original = retrieve(self.ftp, "LIB/EURO.EURO")[1]
        send(self.ftp, "LIB/EURO.EURO", original)
        self.assertEqual(self.host.member_bytes("LIB", "EURO", "EURO"), EURO_RECORD + b"\n")
        # 40 characters in 80 bytes fit a record of 40.
        line = ("à" * 40).encode("utf-8")
        self.assertEqual(send(self.ftp, "LIB/EURO.EURO", line + b"\r\n")[1], "226 File transfer completed successfully.")
        self.assertEqual(retrieve(self.ftp, "LIB/EURO.EURO")[1], line + b"\r\n")

    def test_a_new_file_gets_the_default_ccsid(self):
        self.ftp.sendcmd("TYPE C 1208")
        send(self.ftp, "LIB/NEWFILE.NEWFILE", "à €\r\n".encode("utf-8"))
        self.assertEqual(self.host.file_attributes("LIB", "NEWFILE")["ccsid"], ccsid.DEFAULT_FILE_CCSID)
        self.assertEqual(self.host.member_bytes("LIB", "NEWFILE", "NEWFILE"), b"\xe0 \x1a\n")

    def test_binary_transfers_are_not_converted(self):
        self.ftp.sendcmd("TYPE C 1208")
        self.ftp.sendcmd("TYPE I")
        self.assertEqual(retrieve(self.ftp, "LIB/EURO.EURO")[1], EURO_RECORD.ljust(40))


class StoreTable(unittest.TestCase):
    def test_each_file_ccsid_stores_its_own_repertoire(self):
        # The members of a file of the default CCSID are Latin-1 bytes, as tests seed them.
        self.assertTrue(ccsid.Conversion(280, 819).unchanged)
        self.assertFalse(ccsid.Conversion(1144, 819).unchanged)
        all_bytes = bytes(range(256))
        for file_ccsid, code_page in ((280, "cp500"), (1144, "cp1140"), (273, "cp273")):
            with self.subTest(ccsid=file_ccsid):
                text = ccsid.Conversion(file_ccsid, 1208).outgoing(all_bytes).decode("utf-8")
                self.assertEqual(set(text), set(all_bytes.decode(code_page)))


if __name__ == "__main__":
    unittest.main()
