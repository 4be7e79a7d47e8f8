"""Described files: their EBCDIC records through binary transfers as they are, and through text
transfers converted as characters, whatever their fields hold, as the host does."""

from .hostsim import HostSimTestCase, command_reply, retrieve, send

ORDER_RECORD_LENGTH = 111


class DemoTestCase(HostSimTestCase):
    options = ("--demo",)

    def setUp(self):
        super().setUp()
        self.ftp = self.connect()
        self.ftp.sendcmd("TYPE A")

    def rcmd(self, command):
        return command_reply(self.ftp, "RCMD " + command)

    def assert_succeeds(self, command):
        self.assertEqual(self.rcmd(command), f"250 Command {command} successful.")

    def orders(self):
        return self.host.member_bytes("DEMOLIB", "ORDERS", "ORDERS")


class Transfers(DemoTestCase):
    def test_binary_gives_the_ebcdic_records_as_they_are(self):
        self.ftp.sendcmd("TYPE I")
        data = retrieve(self.ftp, "DEMOLIB/ORDERS.ORDERS")[1]
        self.assertEqual(data, self.orders())
        self.assertEqual(len(data), 300 * ORDER_RECORD_LENGTH)
        # ORDNO 2500001, packed (7,0); then the date in EBCDIC.
        self.assertEqual(data[:4], bytes.fromhex("2500001F"))
        self.assertEqual(data[4:14], "2024-01-02".encode("cp500"))

    def test_text_converts_packed_and_binary_bytes_as_if_they_were_characters(self):
        data = retrieve(self.ftp, "DEMOLIB/ORDERS.ORDERS")[1]
        lines = data.split(b"\r\n")
        self.assertEqual(len(lines), 301)
        # x'25', x'00', x'00', x'1F' of ORDNO 2500001: a line feed first.
        self.assertEqual(lines[0][:24], b"\n\x00\x00\x1f2024-01-02100001ROSS")
        self.assertTrue(all(line.startswith(b"\n") for line in lines[:-1]))
        # The amount of order 2500006, -745.20, is x'00000074520D': a carriage return last.
        self.assertIn(b"\x00\x00\x00\xc8\xea\r", lines[5])
        self.ftp.sendcmd("TYPE C 1208")
        self.assertIn("\x85".encode("utf-8"), retrieve(self.ftp, "DEMOLIB/ORDERS.ORDERS")[1])

    def test_text_sent_back_writes_those_characters_into_the_numbers(self):
        before = self.orders()
        text = retrieve(self.ftp, "DEMOLIB/ORDERS.ORDERS")[1]
        self.assertEqual(send(self.ftp, "DEMOLIB/ORDERS.ORDERS", text)[1], "226 File transfer completed successfully.")
        after = self.orders()
        self.assertNotEqual(after, before)
        self.assertNotEqual(len(after), len(before))

    def test_a_file_of_character_and_zoned_fields_round_trips_as_text(self):
        before = self.host.member_bytes("DEMOLIB", "CUSTOMERS", "CUSTOMERS")
        text = retrieve(self.ftp, "DEMOLIB/CUSTOMERS.CUSTOMERS")[1]
        self.assertTrue(text.startswith(b"100001ROSSI FORNITURE SRL"))
        send(self.ftp, "DEMOLIB/CUSTOMERS.CUSTOMERS", text)
        self.assertEqual(self.host.member_bytes("DEMOLIB", "CUSTOMERS", "CUSTOMERS"), before)
