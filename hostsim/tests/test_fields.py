"""Fields of described files through DSPFFD's outfile, and their values through CPYTOIMPF and
CPYFRMIMPF; then CRTDUPOBJ, CPYF and CLRPFM, which replace a member from a copy in QTEMP."""

from .hostsim import retrieve, send
from .test_commands import failure
from .test_described import ORDER_RECORD_LENGTH, DemoTestCase

ORDER_COLUMNS = ("ORDNO", "ORDDATE", "CUSTNO", "CUSTNAME", "QTY", "PRICE", "AMOUNT", "DISCOUNT", "STATUS", "NOTE")
COPY_ENDED = "CPF2817: Copy command ended because of error."
DELIMITED = "DTAFMT(*DLM) STRDLM(*DBLQUOTE) STRESCCHR(*STRDLM) FLDDLM(';') DECPNT(*PERIOD) DATFMT(*ISO) TIMFMT(*ISO)"


def outfile_columns(line):
    """The columns of one DSPFFD outfile record as a text transfer brings it (counted from 1)."""
    def column(first, width):
        return line[first - 1 : first - 1 + width]

    return {
        "count": int(column(120, 5)), "name": column(140, 10).strip(), "position": int(column(150, 5)),
        "bytes": int(column(160, 5)), "digits": int(column(165, 2)), "decimals": int(column(167, 2)),
        "text": column(169, 50).strip(), "type": column(322, 1),
    }


class FieldLayout(DemoTestCase):
    def layout(self, file, encoding="latin-1"):
        self.assert_succeeds(f"DSPFFD FILE({file}) OUTPUT(*OUTFILE) OUTFILE(QTEMP/FFD)")
        lines = retrieve(self.ftp, "QTEMP/FFD.FFD")[1].split(b"\r\n")[:-1]
        return [outfile_columns(line.decode(encoding)) for line in lines]

    def test_the_outfile_lists_every_field_in_columns_that_survive_text(self):
        layout = self.layout("DEMOLIB/ORDERS")
        self.assertEqual([field["name"] for field in layout], list(ORDER_COLUMNS))
        self.assertTrue(all(field["count"] == 10 for field in layout))
        expected = {
            "ORDNO": ("P", 4, 7, 0, "Order number"), "ORDDATE": ("L", 10, 0, 0, "Order date"),
            "CUSTNO": ("S", 6, 6, 0, "Customer number"), "CUSTNAME": ("A", 30, 0, 0, "Customer name"),
            "QTY": ("B", 4, 9, 0, "Quantity"), "AMOUNT": ("P", 6, 11, 2, "Amount"),
            "DISCOUNT": ("S", 5, 5, 2, "Discount percent"),
        }
        for field in layout:
            if field["name"] in expected:
                values = (field["type"], field["bytes"], field["digits"], field["decimals"], field["text"])
                self.assertEqual(values, expected[field["name"]], field["name"])
        positions = [field["position"] for field in layout]
        self.assertEqual(positions[:3], [1, 5, 15])
        self.assertEqual(positions[-1] + layout[-1]["bytes"] - 1, ORDER_RECORD_LENGTH)

    def test_the_outfile_records_are_qwhdrffd_with_a_packed_ccsid(self):
        self.layout("DEMOLIB/CUSTOMERS")
        self.ftp.sendcmd("TYPE I")
        data = retrieve(self.ftp, "QTEMP/FFD.FFD")[1]
        self.assertEqual(len(data), 10 * 1040)
        # NAME, character, CCSID 280 packed at 492; CUSTNO, zoned, CCSID 0.
        self.assertEqual(data[1040 + 491 : 1040 + 494], bytes.fromhex("00280F"))
        self.assertEqual(data[491:494], bytes.fromhex("00000F"))

    def test_a_file_without_fields_has_one_field_named_after_it(self):
        self.host.add_library("LIB")
        self.host.add_file("LIB", "FLAT", 80)
        [field] = self.layout("LIB/FLAT")
        self.assertEqual((field["name"], field["type"], field["bytes"], field["count"]), ("FLAT", "A", 80, 1))

    def test_replace_or_add_and_failures(self):
        self.layout("DEMOLIB/CUSTOMERS")
        self.assert_succeeds("DSPFFD FILE(DEMOLIB/ORDERS) OUTPUT(*OUTFILE) OUTFILE(QTEMP/FFD) OUTMBR(*FIRST *ADD)")
        self.assertEqual(len(retrieve(self.ftp, "QTEMP/FFD.FFD")[1].split(b"\r\n")) - 1, 20)
        self.assertEqual(len(self.layout("DEMOLIB/ORDERS")), 10)
        cases = [
            ("DSPFFD FILE(DEMOLIB/NOFILE) OUTPUT(*OUTFILE) OUTFILE(QTEMP/X)",
             ["CPF3012: File NOFILE in library DEMOLIB not found."]),
            ("DSPFFD FILE(DEMOLIB/ORDERS) OUTPUT(*PRINT)",
             ["CPD0084: Value '*PRINT' for parameter OUTPUT not valid.", "CPF0006: Errors occurred in command."]),
            ("DSPFFD FILE(DEMOLIB/ORDERS) OUTPUT(*OUTFILE) OUTFILE(DEMOLIB/CUSTOMERS)",
             ["CPF3064: File CUSTOMERS in library DEMOLIB not an outfile of QADSPFFD."]),
        ]
        for command, messages in cases:
            with self.subTest(command=command):
                self.assertEqual(self.rcmd(command), failure(command, *messages))

    def test_utf8_gives_the_descriptions_as_utf8(self):
        self.host.add_library("LIB")
        self.host.add_file("LIB", "FLAT", 80)
        attributes = self.host.file_attributes("LIB", "FLAT")
        attributes["fields"] = [{"name": "CITY", "type": "A", "length": 20, "text": "Città"}]
        attributes["rcdlen"] = 20
        self.host.write_file_attributes("LIB", "FLAT", attributes)
        self.ftp.sendcmd("TYPE C 1208")
        [field] = self.layout("LIB/FLAT", "utf-8")
        self.assertEqual((field["text"], field["type"], field["bytes"]), ("Città", "A", 20))


class ImportFiles(DemoTestCase):
    def export(self, blanks="RMVBLANK(*TRAILING)", rcdlen=400):
        self.assert_succeeds(f"CRTPF FILE(QTEMP/CSV) RCDLEN({rcdlen})")
        command = f"CPYTOIMPF FROMFILE(DEMOLIB/ORDERS) TOFILE(QTEMP/CSV) MBROPT(*REPLACE) {DELIMITED} {blanks}"
        self.assert_succeeds(command.strip())
        return retrieve(self.ftp, "QTEMP/CSV.CSV")[1].decode("latin-1").split("\r\n")[:-1]

    def import_lines(self, lines):
        """STORs lines into QTEMP/IMP and imports them into QTEMP/COPY, a copy of ORDERS; the reply.
        An empty string is a null, which no field takes: a blank note goes as one blank."""
        lines = [line.replace(';""', ';" "') for line in lines]
        self.assert_succeeds("CRTPF FILE(QTEMP/IMP) RCDLEN(400)")
        self.assert_succeeds("CRTPF FILE(QTEMP/ERR) RCDLEN(400)")
        self.assert_succeeds("CRTDUPOBJ OBJ(ORDERS) FROMLIB(DEMOLIB) OBJTYPE(*FILE) TOLIB(QTEMP) NEWOBJ(COPY) DATA(*NO)")
        send(self.ftp, "QTEMP/IMP.IMP", "".join(line + "\r\n" for line in lines).encode("latin-1"))
        return self.rcmd(
            f"CPYFRMIMPF FROMFILE(QTEMP/IMP) TOFILE(QTEMP/COPY ORDERS) MBROPT(*REPLACE) {DELIMITED} "
            "RMVBLANK(*NONE) ERRRCDFILE(QTEMP/ERR)"
        )

    def test_export_writes_digits_quotes_and_iso_dates(self):
        lines = self.export()
        self.assertEqual(len(lines), 300)
        self.assertEqual(lines[0], '2500001;2024-01-02;100001;"ROSSI FORNITURE SRL";1;1.25;1.25;0.00;"O";""')
        self.assertEqual(lines[1].split(";")[-1], '"Consegna ""urgente"""')
        self.assertTrue(lines[2].endswith(';"Ritiro in sede; piano 2"'))
        self.assertTrue(lines[3].endswith('"  rientrato a magazzino"'))
        self.assertEqual(lines[5].split(";")[6], "-" + lines[5].split(";")[6].lstrip("-"))
        self.assertTrue(lines[5].split(";")[6].startswith("-"))

    def test_rmvblank_drops_leading_blanks_by_default(self):
        self.assert_succeeds("CRTPF FILE(QTEMP/CSV) RCDLEN(400)")
        self.assert_succeeds(f"CPYTOIMPF FROMFILE(DEMOLIB/ORDERS) TOFILE(QTEMP/CSV) MBROPT(*REPLACE) {DELIMITED}")
        line = retrieve(self.ftp, "QTEMP/CSV.CSV")[1].decode("latin-1").split("\r\n")[3]
        # The note is "  rientrato a magazzino" in 40 characters: its trailing blanks stay.
        self.assertTrue(line.endswith('"' + "rientrato a magazzino".ljust(38) + '"'), line)

    def test_a_line_longer_than_the_to_file_fails_the_copy(self):
        self.assert_succeeds("CRTPF FILE(QTEMP/CSV) RCDLEN(50)")
        command = f"CPYTOIMPF FROMFILE(DEMOLIB/ORDERS) TOFILE(QTEMP/CSV) {DELIMITED}"
        reply = self.rcmd(command)
        self.assertTrue(reply.startswith("550-Error occurred on command CPYTOIMPF"), reply)
        self.assertTrue(reply.endswith("550 " + COPY_ENDED), reply)
        self.assertEqual(retrieve(self.ftp, "QTEMP/CSV.CSV")[1], b"")

    def test_import_then_copy_back_leaves_the_records_as_they_were(self):
        before = self.orders()
        self.assertEqual(self.import_lines(self.export())[:4], "250 ")
        self.assert_succeeds("CPYF FROMFILE(QTEMP/COPY) TOFILE(DEMOLIB/ORDERS) FROMMBR(ORDERS) TOMBR(ORDERS) MBROPT(*REPLACE)")
        self.assertEqual(self.orders(), before)

    def test_an_edited_amount_arrives_as_that_amount(self):
        lines = self.export()
        fields = lines[7].split(";")
        fields[6] = "-1234.50"
        lines[7] = ";".join(fields)
        self.assertEqual(self.import_lines(lines)[:4], "250 ")
        self.assert_succeeds("CPYF FROMFILE(QTEMP/COPY) TOFILE(DEMOLIB/ORDERS) MBROPT(*REPLACE)")
        record = self.orders()[7 * ORDER_RECORD_LENGTH : 8 * ORDER_RECORD_LENGTH]
        self.assertEqual(record[59:65], bytes.fromhex("00000123450D"))

    def test_rejected_values_go_to_the_error_file_and_nothing_is_copied(self):
        lines = self.export()
        fields = lines[2].split(";")
        fields[6] = "12A"
        lines[2] = ";".join(fields)
        fields = lines[4].split(";")
        fields[1] = "2024-02-30"
        lines[4] = ";".join(fields)
        for status in ('"O"', '"S"', '"C"'):
            lines[6] = lines[6].replace(f";{status};", ";;")
        reply = self.import_lines(lines)
        sent = [line.replace(';""', ';" "') for line in lines]
        command = (
            f"CPYFRMIMPF FROMFILE(QTEMP/IMP) TOFILE(QTEMP/COPY ORDERS) MBROPT(*REPLACE) {DELIMITED} "
            "RMVBLANK(*NONE) ERRRCDFILE(QTEMP/ERR)"
        )
        self.assertEqual(reply, failure(
            command,
            "Record 3 of member IMP not copied: value \"12A\" for field AMOUNT not valid.",
            "Record 5 of member IMP not copied: value \"2024-02-30\" for field ORDDATE not valid.",
            "Record 7 of member IMP not copied: a null value for field STATUS, which is not null-capable.",
            "3 records of member IMP not copied.",
            COPY_ENDED,
        ))
        errors = retrieve(self.ftp, "QTEMP/ERR.ERR")[1].decode("latin-1").split("\r\n")[:-1]
        self.assertEqual(errors, [sent[2], sent[4], sent[6]])
        self.assertEqual(retrieve(self.ftp, "QTEMP/COPY.ORDERS")[1], b"")

    def test_a_string_delimiter_that_is_the_field_delimiter_is_refused(self):
        self.assert_succeeds("CRTPF FILE(QTEMP/CSV) RCDLEN(400)")
        command = "CPYTOIMPF FROMFILE(DEMOLIB/ORDERS) TOFILE(QTEMP/CSV) STRDLM(';') FLDDLM(';')"
        self.assertEqual(
            self.rcmd(command),
            failure(command, "The string delimiter ; cannot be the field delimiter.", COPY_ENDED),
        )


class CopyMembers(DemoTestCase):
    def test_crtdupobj_copies_the_fields_and_members(self):
        self.assert_succeeds("CRTDUPOBJ OBJ(ORDERS) FROMLIB(DEMOLIB) OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*YES)")
        self.ftp.sendcmd("TYPE I")
        self.assertEqual(retrieve(self.ftp, "QTEMP/ORDERS.ORDERS")[1], self.orders())
        command = "CRTDUPOBJ OBJ(ORDERS) FROMLIB(DEMOLIB) OBJTYPE(*FILE) TOLIB(QTEMP)"
        self.assertEqual(self.rcmd(command), failure(
            command,
            "CPF2112: Object ORDERS in library QTEMP type *FILE already exists.",
            "CPF2130: 0 objects duplicated. 1 objects not duplicated.",
        ))

    def test_cpyf_skips_an_empty_member_and_clrpfm_clears_one(self):
        before = self.orders()
        self.assert_succeeds("CRTDUPOBJ OBJ(ORDERS) FROMLIB(DEMOLIB) OBJTYPE(*FILE) TOLIB(QTEMP) NEWOBJ(EMPTY)")
        command = "CPYF FROMFILE(QTEMP/EMPTY) TOFILE(DEMOLIB/ORDERS) MBROPT(*REPLACE)"
        self.assertEqual(self.rcmd(command), failure(command, "CPF2869: Empty member ORDERS bypassed.", COPY_ENDED))
        self.assertEqual(self.orders(), before)
        command = "CPYF FROMFILE(QTEMP/EMPTY) TOFILE(DEMOLIB/CUSTOMERS) MBROPT(*REPLACE)"
        self.assertEqual(
            self.rcmd(command), failure(command, "Record formats of files EMPTY and CUSTOMERS differ.", COPY_ENDED)
        )
        self.assert_succeeds("CLRPFM FILE(DEMOLIB/ORDERS) MBR(ORDERS)")
        self.assertEqual(self.orders(), b"")
        self.assertEqual(self.rcmd("CLRPFM FILE(DEMOLIB/NOFILE)"),
                         failure("CLRPFM FILE(DEMOLIB/NOFILE)", "CPF3142: File NOFILE in library DEMOLIB not found."))
