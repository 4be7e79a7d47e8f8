"""CL commands through RCMD: replies, the host's messages, and what each command does to the store."""

import json
import os

from .hostsim import HostSimTestCase, command_reply, retrieve, send

ERRORS = "550 CPF0006: Errors occurred in command."


def failure(command, *messages):
    lines = [f"550-Error occurred on command {command}."]
    lines += ["550-" + message for message in messages[:-1]]
    return "\n".join(lines + ["550 " + messages[-1]])


class CommandTestCase(HostSimTestCase):
    def setUp(self):
        super().setUp()
        self.host.add_library("LIB")
        self.host.add_file("LIB", "SRC", 112, "*SRC", {"PGM": ([b"source"], "RPGLE", "Kept text")})
        self.ftp = self.connect()
        self.ftp.sendcmd("TYPE A")

    def rcmd(self, command):
        return command_reply(self.ftp, "RCMD " + command)

    def assert_succeeds(self, command):
        self.assertEqual(self.rcmd(command), f"250 Command {command} successful.")

    def members(self, library, file):
        return self.host.file_attributes(library, file)["members"]


class RemoteCommand(CommandTestCase):
    def test_success_names_the_command_as_sent(self):
        self.assert_succeeds("crtlib lib(newlib)")
        self.assertTrue(os.path.isdir(self.host.path("NEWLIB")))

    def test_failure_shows_the_host_message(self):
        self.assertEqual(
            self.rcmd("CRTLIB LIB(LIB)"), failure("CRTLIB LIB(LIB)", "CPF2111: Library LIB already exists.")
        )

    def test_command_syntax_errors(self):
        cases = [
            ("FOO BAR", "CPD0030: Command FOO in library *LIBL not found."),
            ("CRTLIB NAME(X)", "CPD0043: Keyword NAME not valid for this command."),
            ("CRTLIB LIB(X", "CPD0013: A matching parenthesis not found."),
            ("CHGPFM FILE(LIB/SRC) MBR(PGM) TEXT('open)", "CPD0016: String 'open) contains no ending apostrophe."),
            ("CRTLIB", "CPD0071: Parameter LIB required."),
            ("CRTLIB LIB(1ABC)", "CPD0078: Value '1ABC' for parameter LIB not a valid name."),
            ("CRTSRCPF FILE(LIB/X) RCDLEN(ABC)", "CPD0084: Value 'ABC' for parameter RCDLEN not valid."),
            ("CRTLIB A B C D", "CPD0003: Number of positional parameters exceeds limit of 3."),
            ("CRTLIB LIB(X) Y", "CPD0003: Number of positional parameters exceeds limit of 3."),
        ]
        for command, diagnostic in cases:
            with self.subTest(command=command):
                self.assertEqual(self.rcmd(command), failure(command, diagnostic, ERRORS[4:]))
        self.assertEqual(sorted(os.listdir(self.host.root)), ["LIB", "_qtemp"])

    def test_values_by_position_and_qualified_command_names(self):
        self.assert_succeeds("QSYS/CRTLIB POSLIB")
        self.assert_succeeds("CRTSRCPF POSLIB/QSRC 80 MBR1")
        attributes = self.host.file_attributes("POSLIB", "QSRC")
        self.assertEqual((attributes["type"], attributes["rcdlen"], list(attributes["members"])), ("*SRC", 80, ["MBR1"]))


class CreateObjects(CommandTestCase):
    def test_create_library(self):
        self.assert_succeeds("CRTLIB LIB(MYLIB) TEXT('My library')")
        self.assertTrue(os.path.isdir(self.host.path("MYLIB")))
        self.assertEqual(self.rcmd("CRTLIB LIB(QTEMP)"), failure("CRTLIB LIB(QTEMP)", "CPF2111: Library QTEMP already exists."))

    def test_create_source_file_with_a_member_without_type_or_text(self):
        self.assert_succeeds("CRTSRCPF FILE(LIB/QRPGLESRC) MBR(ORD001) RCDLEN(112)")
        attributes = self.host.file_attributes("LIB", "QRPGLESRC")
        self.assertEqual((attributes["type"], attributes["rcdlen"]), ("*SRC", 112))
        member = attributes["members"]["ORD001"]
        self.assertEqual((member["srctype"], member["text"]), ("", ""))
        self.assertEqual(self.host.member_bytes("LIB", "QRPGLESRC", "ORD001"), b"")
        self.assert_succeeds("CRTSRCPF FILE(LIB/QCLSRC)")
        self.assertEqual(self.host.file_attributes("LIB", "QCLSRC")["rcdlen"], 92)
        self.assertEqual(self.members("LIB", "QCLSRC"), {})

    def test_create_source_file_that_exists_adds_no_member(self):
        command = "CRTSRCPF FILE(LIB/SRC) MBR(NEWMBR) RCDLEN(112)"
        self.assertEqual(
            self.rcmd(command),
            failure(
                command,
                "CPF5813: File SRC in library LIB already exists.",
                "CPF7302: File SRC not created in library LIB.",
            ),
        )
        self.assertEqual(list(self.members("LIB", "SRC")), ["PGM"])
        self.assertFalse(os.path.exists(self.host.path("LIB", "SRC", "NEWMBR.MBR")))

    def test_create_source_file_in_a_missing_library(self):
        command = "CRTSRCPF FILE(NOLIB/SRC) MBR(A) RCDLEN(112)"
        self.assertEqual(
            self.rcmd(command),
            failure(command, "CPF2110: Library NOLIB not found.", "CPF7302: File SRC not created in library NOLIB."),
        )

    def test_work_file_in_qtemp_created_and_deleted(self):
        create = "CRTPF FILE(QTEMP/FILE1) RCDLEN(170) SIZE(1000000 10000)"
        self.assert_succeeds(create)
        self.assertEqual(retrieve(self.ftp, "QTEMP/FILE1.FILE1")[1:], (b"", "250 File transfer completed successfully."))
        self.assertEqual(
            self.rcmd(create),
            failure(
                create,
                "CPF5813: File FILE1 in library QTEMP already exists.",
                "CPF7302: File FILE1 not created in library QTEMP.",
            ),
        )
        self.assert_succeeds("DLTF FILE(QTEMP/FILE1)")
        self.assertEqual(
            self.rcmd("DLTF FILE(QTEMP/FILE1)"),
            failure("DLTF FILE(QTEMP/FILE1)", "CPF2105: Object FILE1 in QTEMP type *FILE not found."),
        )
        self.assertEqual(
            self.rcmd("CRTPF FILE(QTEMP/X)"), failure("CRTPF FILE(QTEMP/X)", "CPD0071: Parameter RCDLEN required.", ERRORS[4:])
        )

    def test_delete_file(self):
        self.assert_succeeds("DLTF FILE(LIB/SRC)")
        self.assertFalse(os.path.exists(self.host.path("LIB", "SRC")))
        self.assertEqual(self.rcmd("DLTF FILE(NOLIB/X)"), failure("DLTF FILE(NOLIB/X)", "CPF2110: Library NOLIB not found."))


class ChangeMember(CommandTestCase):
    def test_source_type_and_description(self):
        cases = [
            ("TEXT('Test it''s done')", "Test it's done"),
            ("TEXT(' ')", ""),
            ("TEXT(*BLANK)", ""),
            ("TEXT(plain)", "PLAIN"),
            ("TEXT('Caff\xe8 (ristretto)')", "Caff\xe8 (ristretto)"),
            ("TEXT('" + "x" * 60 + "')", "x" * 50),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assert_succeeds(f"CHGPFM FILE(LIB/SRC) MBR(PGM) SRCTYPE(CLLE) {text}")
                member = self.members("LIB", "SRC")["PGM"]
                self.assertEqual((member["srctype"], member["text"]), ("CLLE", expected))

    def test_unchanged_values_stay(self):
        self.assert_succeeds("chgpfm file(lib/src) mbr(pgm) srctype(sqlrpgle)")
        member = self.members("LIB", "SRC")["PGM"]
        self.assertEqual((member["srctype"], member["text"]), ("SQLRPGLE", "Kept text"))
        self.assertEqual(self.host.member_bytes("LIB", "SRC", "PGM"), b"source\n")

    def test_missing_objects(self):
        cases = [
            ("CHGPFM FILE(LIB/SRC) MBR(NOPE) TEXT('x')", "CPF9815: Member NOPE file SRC in library LIB not found."),
            ("CHGPFM FILE(LIB/NOFILE) MBR(PGM) TEXT('x')", "CPF9812: File NOFILE in library LIB not found."),
            ("CHGPFM FILE(NOLIB/SRC) MBR(PGM) TEXT('x')", "CPF9810: Library NOLIB not found."),
        ]
        for command, message in cases:
            with self.subTest(command=command):
                self.assertEqual(self.rcmd(command), failure(command, message))


def parse_report(lines):
    """Member names, descriptions and source types read by column 61, as the tool reads them."""
    names, texts, types = [], {}, {}
    current = ""
    for line in lines:
        if ": MBR" in line:
            current = line[60:75].strip()
            names.append(current)
        if ": TEXT" in line and current:
            texts.setdefault(current, line[60:110].strip())
        if ("Tipo origine" in line or "Source type" in line) and current:
            types.setdefault(current, line[60:70].strip())
    return names, texts, types


FIFTY = "A description that takes all of its fifty columns."


class ReportTestCase(CommandTestCase):
    def setUp(self):
        super().setUp()
        self.host.add_file(
            "LIB",
            "QRPGLESRC",
            112,
            "*SRC",
            {
                "ORD001": ([b"a"] * 3, "RPGLE", "Order entry"),
                "NOTEXT": ([], "CLLE", ""),
                "CAFE": ([b"b"], "SQLRPGLE", "Caff\xe8 ordini"),
                "LONGNAME10": ([b"c"], "", FIFTY),
            },
        )

    def fetch_report(self, file="LIB/QRPGLESRC", user="DEVUSER"):
        """The Get Files sequence: print the report, copy the spooled file into QTEMP/FILE1, download."""
        self.rcmd(f"DSPFD FILE({file}) TYPE(*MBR) OUTPUT(*PRINT)")
        self.rcmd("DLTF FILE(QTEMP/FILE1)")
        self.assert_succeeds("CRTPF FILE(QTEMP/FILE1) RCDLEN(170) SIZE(1000000 10000)")
        copied = self.rcmd(f"CPYSPLF FILE(QPDSPFD) TOFILE(QTEMP/FILE1) JOB({user}/QPRTJOB) SPLNBR(*LAST)")
        self.rcmd(f"DLTSPLF FILE(QPDSPFD) JOB({user}/QPRTJOB) SPLNBR(*LAST)")
        data = retrieve(self.ftp, "QTEMP/FILE1.FILE1")[1]
        return copied, data.decode("latin-1").split("\r\n")[:-1]

    def printed_pages(self, file):
        """The pages of the spooled file that DSPFD prints for file, blank print lines included."""
        self.assert_succeeds(f"DSPFD FILE({file}) TYPE(*MBR) OUTPUT(*PRINT)")
        folder = self.host.path("_spool", "DEVUSER", "QPRTJOB")
        with open(os.path.join(folder, sorted(os.listdir(folder))[-1]), encoding="latin-1") as printed:
            lines = printed.read().split("\n")[:-1]
        return [lines[first : first + 60] for first in range(0, len(lines), 60)]


class MemberReport(ReportTestCase):
    def test_labelled_lines_have_their_values_at_column_61(self):
        copied, lines = self.fetch_report()
        self.assertTrue(copied.startswith("250 "))
        self.assertIn("   Membro  . . . . . . . . . . . . . . . . . . : MBR        ORD001", lines)
        self.assertIn("     Testo 'descrizione' . . . . . . . . . . . : TEXT       Order entry", lines)
        self.assertIn("     Tipo origine  . . . . . . . . . . . . . . :            RPGLE", lines)
        self.assertIn("     Testo 'descrizione' . . . . . . . . . . . : TEXT", lines)
        labelled = [line for line in lines if " : " in line and "Tipo di file" not in line]
        self.assertGreater(len(labelled), 4 * 40)
        for line in labelled:
            with self.subTest(line=line):
                self.assertEqual(line.index(" : "), 46)
                if len(line) > 60:
                    self.assertEqual((line[59], line[60] != " "), (" ", True))
        for label in ("     Data creazione membro", "       Numero totale di record", "       Data/ora ultima modifica",
                      "     Data/ora ultimo aggiornamento origine"):
            self.assertTrue(any(line.startswith(label + " ") for line in lines), label)

    def test_the_tool_reads_names_types_and_whole_descriptions(self):
        names, texts, types = parse_report(self.fetch_report()[1])
        self.assertEqual(names, ["CAFE", "LONGNAME10", "NOTEXT", "ORD001"])
        self.assertEqual(len(FIFTY), 50)
        self.assertEqual(
            texts, {"CAFE": "Caff\xe8 ordini", "LONGNAME10": FIFTY, "NOTEXT": "", "ORD001": "Order entry"}
        )
        self.assertEqual(types, {"CAFE": "SQLRPGLE", "LONGNAME10": "", "NOTEXT": "CLLE", "ORD001": "RPGLE"})

    def test_record_count_of_each_member(self):
        lines = self.fetch_report()[1]
        counts = [line[60:] for line in lines if line.startswith("       Numero totale di record ")]
        self.assertEqual(counts, ["1", "1", "0", "3"])

    def test_the_page_header_only_at_page_tops_and_blank_lines_not_copied(self):
        members = {f"M{number:02d}": ([b"x"], "RPGLE", f"Member {number}") for number in range(12)}
        self.host.add_file("LIB", "MANY", 112, "*SRC", members)
        pages = self.printed_pages("LIB/MANY")
        self.assertGreater(len(pages), 8)
        for number, page in enumerate(pages, start=1):
            with self.subTest(page=number):
                self.assertEqual(len(page), 60 if number < len(pages) else len(page))
                self.assertTrue(page[0].startswith(" 5770SS1 V7R5M0  220415"))
                self.assertIn("Visualizzazione descrizione file", page[0])
                self.assertTrue(page[0].endswith(f"Pagina{number:>5}"))
                self.assertTrue(page[1].startswith("  File . . . . . . :   MANY "))
                self.assertIn("Libreria  . . . . :   LIB ", page[1])
                self.assertTrue(page[1].endswith("Tipo di file . . . :   Fisico"))
                self.assertEqual(page[2].strip(), "Descrizione membro")
                self.assertEqual(page[3], "")
                self.assertFalse(any("5770SS1" in line or "Tipo di file" in line for line in page[4:]))
        printed = [line for page in pages for line in page]
        self.assertEqual(sum(line.strip() == "Descrizione membro" for line in printed), len(pages))
        # A member's block is about 50 lines, and its source type line is on the next page for some.
        starts = [index for index, line in enumerate(printed) if ": MBR" in line]
        self.assertTrue(all(45 <= later - earlier <= 55 for earlier, later in zip(starts, starts[1:])))
        types = [index for index, line in enumerate(printed) if "Tipo origine" in line]
        self.assertTrue(any(start // 60 != type // 60 for start, type in zip(starts, types)))

        copied = self.fetch_report("LIB/MANY")[1]
        self.assertEqual(copied, [line for line in printed if line.strip()])
        names, texts, types = parse_report(copied)
        self.assertEqual(names, sorted(members))
        self.assertEqual(types, {name: "RPGLE" for name in members})
        self.assertEqual(texts["M11"], "Member 11")

    def test_a_data_file_and_a_file_without_members(self):
        self.host.add_file("LIB", "DATA", 20, members={"DATA": ([b"r"], "", "Data")})
        self.host.add_file("LIB", "EMPTY", 20)
        names, texts, types = parse_report(self.fetch_report("LIB/DATA")[1])
        self.assertEqual((names, texts, types), (["DATA"], {"DATA": "Data"}, {}))
        lines = self.fetch_report("LIB/EMPTY")[1]
        self.assertEqual(parse_report(lines), ([], {}, {}))
        self.assertIn("  Il file non contiene membri.", lines)

    def test_a_missing_file_prints_nothing(self):
        command = "DSPFD FILE(LIB/NOPE) TYPE(*MBR) OUTPUT(*PRINT)"
        self.assertEqual(self.rcmd(command), failure(command, "CPF3012: File NOPE in library LIB not found."))
        copy = "CPYSPLF FILE(QPDSPFD) TOFILE(QTEMP/FILE1) JOB(DEVUSER/QPRTJOB) SPLNBR(*LAST)"
        self.assertEqual(self.rcmd(copy), failure(copy, "CPF3309: No files named QPDSPFD are active."))


def change_moments(lines, changed_label, updated_label):
    """Each member's printed (last change, last source update) values, read at column 61."""
    moments, current = {}, ""
    for line in lines:
        if ": MBR" in line:
            current = line[60:75].strip()
            moments[current] = [None, None]
        for index, label in enumerate((changed_label, updated_label)):
            if line.startswith(label + " ") and current:
                moments[current][index] = line[60:]
    return {name: tuple(values) for name, values in moments.items()}


class ChangeMoments(ReportTestCase):
    """Both of the host's change moments of a member, with date and time, and what moves them."""

    LABELS = ("       Data/ora ultima modifica", "     Data/ora ultimo aggiornamento origine")

    def seed_moments(self, member, changed, updated):
        attributes = self.host.file_attributes("LIB", "QRPGLESRC")
        attributes["members"][member].update(changed=changed, updated=updated)
        with open(self.host.path("LIB", "QRPGLESRC", "file.json"), "w", encoding="utf-8") as out:
            json.dump(attributes, out)

    def moments(self, file="LIB/QRPGLESRC"):
        return change_moments(self.fetch_report(file)[1], *self.LABELS)

    def test_both_moments_printed_with_date_and_time(self):
        self.seed_moments("ORD001", "2026-03-14T10:15:20", "2026-03-14T09:12:05")
        self.assertEqual(self.moments()["ORD001"], ("14/03/26 10:15:20", "14/03/26 09:12:05"))

    def test_a_member_seeded_with_one_moment_prints_it_for_both(self):
        self.seed_moments("ORD001", "2025-01-02T03:04:05", None)
        self.assertEqual(self.moments()["ORD001"], ("02/01/25 03:04:05", "02/01/25 03:04:05"))

    def test_a_data_file_prints_the_last_change_only(self):
        self.host.add_file("LIB", "DATA", 20, members={"DATA": ([b"r"], "", "Data")})
        changed, updated = self.moments("LIB/DATA")["DATA"]
        self.assertRegex(changed, r"^\d\d/\d\d/\d\d \d\d:\d\d:\d\d$")
        self.assertIsNone(updated)

    def test_new_records_move_both_and_new_attributes_the_last_change_only(self):
        old = ("2020-05-06T07:08:09", "2020-05-06T07:08:09")
        self.seed_moments("ORD001", *old)
        self.seed_moments("CAFE", *old)
        send(self.ftp, "LIB/QRPGLESRC.ORD001", b"new line\r\n")
        self.assert_succeeds("CHGPFM FILE(LIB/QRPGLESRC) MBR(CAFE) TEXT('Nuovo testo')")
        members = self.members("LIB", "QRPGLESRC")
        self.assertNotEqual(members["ORD001"]["changed"], old[0])
        self.assertEqual(members["ORD001"]["updated"], members["ORD001"]["changed"])
        self.assertNotEqual(members["CAFE"]["changed"], old[0])
        self.assertEqual(members["CAFE"]["updated"], old[1])
        moments = self.moments()
        self.assertEqual(moments["CAFE"][1], "06/05/20 07:08:09")
        self.assertNotEqual(moments["ORD001"][1], "06/05/20 07:08:09")

    def test_touch_moves_both_moments_in_the_store_of_a_running_server(self):
        self.assertEqual(self.host.touch("LIB/QRPGLESRC.ORD001=2027-08-09T10:11:12", "lib/qrpglesrc.cafe"), 0)
        moments = self.moments()
        self.assertEqual(moments["ORD001"], ("09/08/27 10:11:12", "09/08/27 10:11:12"))
        self.assertEqual(moments["CAFE"][0], moments["CAFE"][1])
        cafe = self.members("LIB", "QRPGLESRC")["CAFE"]
        self.assertEqual((cafe["changed"], cafe["srctype"], cafe["text"]), (cafe["updated"], "SQLRPGLE", "Caff\xe8 ordini"))

    def test_touch_of_a_missing_member_fails_and_changes_nothing(self):
        before = self.host.file_attributes("LIB", "QRPGLESRC")
        self.assertEqual(self.host.touch("LIB/QRPGLESRC.NOPE"), 1)
        self.assertEqual(self.host.touch("NOLIB/QRPGLESRC.ORD001"), 1)
        self.assertEqual(self.host.file_attributes("LIB", "QRPGLESRC"), before)
        self.assertEqual(self.host.touch("LIB/QRPGLESRC.ORD001=yesterday"), 2)


class EnglishReport(ReportTestCase):
    options = ("--language", "en")

    def test_english_labels_give_the_same_names_types_and_descriptions(self):
        pages = self.printed_pages("LIB/QRPGLESRC")
        self.assertIn("Display File Description", pages[0][0])
        self.assertTrue(pages[0][0].endswith("Page    1"))
        self.assertTrue(pages[0][1].endswith("Type of file . . . :   Physical"))
        self.assertEqual(pages[0][2].strip(), "Member Description")
        lines = self.fetch_report()[1]
        self.assertIn("   Member  . . . . . . . . . . . . . . . . . . : MBR        ORD001", lines)
        self.assertIn("     Text 'description'  . . . . . . . . . . . : TEXT       Order entry", lines)
        self.assertIn("     Source type . . . . . . . . . . . . . . . :            RPGLE", lines)
        self.assertTrue(any(line.startswith("     Member creation date ") for line in lines))
        names, texts, types = parse_report(lines)
        self.assertEqual(names, ["CAFE", "LONGNAME10", "NOTEXT", "ORD001"])
        self.assertEqual(texts["LONGNAME10"], FIFTY)
        self.assertEqual(types, {"CAFE": "SQLRPGLE", "LONGNAME10": "", "NOTEXT": "CLLE", "ORD001": "RPGLE"})

    def test_english_change_moments(self):
        self.host.touch("LIB/QRPGLESRC.ORD001=2026-03-14T10:15:20")
        moments = change_moments(
            self.fetch_report()[1], "       Last change date/time", "     Last source update date/time"
        )
        self.assertEqual(moments["ORD001"], ("26-03-14 10:15:20", "26-03-14 10:15:20"))


class SpooledFiles(ReportTestCase):
    def test_no_spooled_file_writes_nothing(self):
        self.assert_succeeds("CRTPF FILE(QTEMP/FILE1) RCDLEN(170)")
        send(self.ftp, "QTEMP/FILE1.FILE1", b"kept\r\n")
        for job in ("DEVUSER/QPRTJOB", "*", "OTHER/QPRTJOB"):
            with self.subTest(job=job):
                command = f"CPYSPLF FILE(QPDSPFD) TOFILE(QTEMP/FILE1) JOB({job}) SPLNBR(*LAST)"
                self.assertEqual(self.rcmd(command), failure(command, "CPF3309: No files named QPDSPFD are active."))
                self.assertEqual(retrieve(self.ftp, "QTEMP/FILE1.FILE1")[1], b"kept\r\n")
        command = "DLTSPLF FILE(QPDSPFD) JOB(DEVUSER/QPRTJOB) SPLNBR(*LAST)"
        self.assertEqual(self.rcmd(command), failure(command, "CPF3309: No files named QPDSPFD are active."))

    def test_the_last_spooled_file_is_copied_and_deleted(self):
        self.host.add_file("LIB", "DATA", 20, members={"DATA": ([b"r"], "", "")})
        self.assert_succeeds("DSPFD FILE(LIB/QRPGLESRC) TYPE(*MBR) OUTPUT(*PRINT)")
        self.assert_succeeds("DSPFD FILE(LIB/DATA) TYPE(*MBR) OUTPUT(*PRINT)")
        self.assert_succeeds("CRTPF FILE(QTEMP/FILE1) RCDLEN(170)")
        copy = "CPYSPLF FILE(QPDSPFD) TOFILE(QTEMP/FILE1) JOB(DEVUSER/QPRTJOB) SPLNBR(*LAST)"
        delete = "DLTSPLF FILE(QPDSPFD) JOB(DEVUSER/QPRTJOB) SPLNBR(*LAST)"

        def copied_members():
            self.assert_succeeds(copy)
            return parse_report(retrieve(self.ftp, "QTEMP/FILE1.FILE1")[1].decode("latin-1").split("\r\n"))[0]

        self.assertEqual(copied_members(), ["DATA"])
        self.assert_succeeds(delete)
        self.assertEqual(copied_members(), ["CAFE", "LONGNAME10", "NOTEXT", "ORD001"])
        self.assert_succeeds(delete)
        self.assertEqual(self.rcmd(copy), failure(copy, "CPF3309: No files named QPDSPFD are active."))

    def test_each_user_prints_into_his_own_qprtjob(self):
        other = self.connect("OTHER", "other")
        command_reply(other, "RCMD DSPFD FILE(LIB/SRC) TYPE(*MBR) OUTPUT(*PRINT)")
        self.assert_succeeds("CRTPF FILE(QTEMP/FILE1) RCDLEN(170)")
        mine = "CPYSPLF FILE(QPDSPFD) TOFILE(QTEMP/FILE1) JOB(DEVUSER/QPRTJOB) SPLNBR(*LAST)"
        self.assertEqual(self.rcmd(mine), failure(mine, "CPF3309: No files named QPDSPFD are active."))
        self.assert_succeeds("CPYSPLF FILE(QPDSPFD) TOFILE(QTEMP/FILE1) JOB(OTHER/QPRTJOB) SPLNBR(*LAST)")
        lines = retrieve(self.ftp, "QTEMP/FILE1.FILE1")[1].decode("latin-1").split("\r\n")
        self.assertEqual(parse_report(lines)[0], ["PGM"])

    def test_printed_lines_are_cut_to_the_record_length(self):
        self.assert_succeeds("DSPFD FILE(LIB/QRPGLESRC) TYPE(*MBR) OUTPUT(*PRINT)")
        self.assert_succeeds("CRTPF FILE(QTEMP/NARROW) RCDLEN(30)")
        self.assert_succeeds("CPYSPLF FILE(QPDSPFD) TOFILE(QTEMP/NARROW) JOB(DEVUSER/QPRTJOB) SPLNBR(*LAST)")
        narrow = retrieve(self.ftp, "QTEMP/NARROW.NARROW")[1].split(b"\r\n")[:-1]
        self.assert_succeeds("CRTPF FILE(QTEMP/WIDE) RCDLEN(170)")
        self.assert_succeeds("CPYSPLF FILE(QPDSPFD) TOFILE(QTEMP/WIDE) JOB(DEVUSER/QPRTJOB) SPLNBR(*LAST)")
        wide = retrieve(self.ftp, "QTEMP/WIDE.WIDE")[1].split(b"\r\n")[:-1]
        self.assertEqual(narrow, [line[:30].rstrip(b" ") for line in wide])
        self.assertTrue(any(len(line) > 100 for line in wide))
