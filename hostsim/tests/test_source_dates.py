"""Source sequence numbers and dates: what plain transfers do to them, and the RUNSQL statements,
CRTSRCPF and CPYF through which Velmora keeps them, in the session's QTEMP."""

import datetime

from .hostsim import HostSimTestCase, command_reply, retrieve, send
from .test_commands import failure

SOURCE = [b"     H DFTACTGRP(*NO)", b"", b"     C                   EVAL      *INLR = *ON \xe8"]
STAMPS = ["000100190502", "000150000000", "000200211117"]

DATED_TABLE = (
    "CREATE TABLE QTEMP/VLMF AS (SELECT CAST(DIGITS(SRCSEQ) CONCAT DIGITS(SRCDAT) CONCAT SRCDTA"
    " AS CHAR({length}) CCSID {ccsid}) AS L FROM QTEMP/VLMA A ORDER BY RRN(A)) WITH DATA"
)
SHAPE_TABLE = (
    "CREATE TABLE QTEMP/VLMC AS (SELECT DIGITS(DEC(LENGTH, 5, 0)) CONCAT DIGITS(DEC(COALESCE(CCSID, 0), 5, 0))"
    " AS L FROM QSYS2/SYSCOLUMNS WHERE SYSTEM_TABLE_SCHEMA = ''{library}'' AND SYSTEM_TABLE_NAME = ''{file}''"
    " AND SYSTEM_COLUMN_NAME = ''SRCDTA'') WITH DATA"
)
INSERT = (
    "INSERT INTO QTEMP/VLMS (SRCSEQ, SRCDAT, SRCDTA) SELECT DEC(SUBSTR(L, 1, 6), 6, 0) * 0.01,"
    " DEC(SUBSTR(L, 7, 6), 6, 0), SUBSTR(L, 13) FROM QTEMP/VLMU U ORDER BY RRN(U)"
)


def runsql(statement):
    return f"RUNSQL SQL('{statement}') COMMIT(*NONE)"


def today():
    return datetime.date.today().strftime("%y%m%d")


class SourceDatesTestCase(HostSimTestCase):
    def setUp(self):
        super().setUp()
        self.host.add_library("LIB")
        self.host.add_file("LIB", "QRPGLESRC", 112, "*SRC", {"PGM": (SOURCE, "RPGLE", "Program")}, ccsid=280)
        self.host.add_stamps("LIB", "QRPGLESRC", "PGM", STAMPS)
        self.ftp = self.connect()
        self.ftp.sendcmd("TYPE A")

    def rcmd(self, command, ftp=None):
        return command_reply(ftp or self.ftp, "RCMD " + command)

    def assert_succeeds(self, command, ftp=None):
        self.assertEqual(self.rcmd(command, ftp), f"250 Command {command} successful.")

    def assert_sql_fails(self, statement, message):
        command = runsql(statement)
        self.assertEqual(self.rcmd(command), failure(command, message))


class PlainTransfers(SourceDatesTestCase):
    def test_retrieve_gives_the_text_only(self):
        self.assertEqual(retrieve(self.ftp, "LIB/QRPGLESRC.PGM")[1], b"".join(line.rstrip() + b"\r\n" for line in SOURCE))

    def test_store_resequences_from_one_and_dates_every_line_today(self):
        before = today()
        send(self.ftp, "LIB/QRPGLESRC.PGM", b"one\r\ntwo\r\nthree\r\n")
        stamps = self.host.member_stamps("LIB", "QRPGLESRC", "PGM")
        self.assertEqual([stamp[:6] for stamp in stamps], ["000100", "000200", "000300"])
        self.assertIn(stamps[0][6:], {before, today()})
        self.assertEqual({stamp[6:] for stamp in stamps}, {stamps[0][6:]})

    def test_append_resequences_the_member_and_keeps_the_dates_of_its_lines(self):
        send(self.ftp, "LIB/QRPGLESRC.PGM", b"added\r\n", "APPE")
        stamps = self.host.member_stamps("LIB", "QRPGLESRC", "PGM")
        self.assertEqual(stamps[:3], ["000100190502", "000200000000", "000300211117"])
        self.assertEqual(stamps[3][:6], "000400")

    def test_a_seeded_member_without_stamps_is_numbered_by_place(self):
        self.host.add_file("LIB", "QCLSRC", 92, "*SRC", {"A": ([b"PGM", b"ENDPGM"], "CLP", "")})
        self.assert_succeeds(runsql("CREATE ALIAS QTEMP/VLMA FOR LIB/QCLSRC(A)"))
        self.assert_succeeds(runsql(DATED_TABLE.format(length=92, ccsid=280)))
        lines = retrieve(self.ftp, "QTEMP/VLMF.VLMF")[1].split(b"\r\n")[:-1]
        self.assertEqual([line[:6] for line in lines], [b"000100", b"000200"])
        self.assertEqual([line[12:] for line in lines], [b"PGM", b"ENDPGM"])


class Download(SourceDatesTestCase):
    def test_the_dated_table_holds_the_twelve_digits_before_each_line(self):
        self.assert_succeeds(runsql("CREATE ALIAS QTEMP/VLMA FOR LIB/QRPGLESRC(PGM)"))
        self.assert_succeeds(runsql(DATED_TABLE.format(length=112, ccsid=280)))
        data = retrieve(self.ftp, "QTEMP/VLMF.VLMF")[1]
        expected = b"".join((stamp.encode() + line).rstrip() + b"\r\n" for stamp, line in zip(STAMPS, SOURCE))
        self.assertEqual(data, expected)
        self.assert_succeeds(runsql("DROP TABLE QTEMP/VLMF"))
        self.assert_succeeds(runsql("DROP ALIAS QTEMP/VLMA"))
        self.assertEqual(
            command_reply(self.ftp, "RETR QTEMP/VLMF.VLMF"), "550 Specified file VLMF in library QTEMP not found."
        )

    def test_statements_are_read_whatever_their_blanks_and_letter_case(self):
        self.assert_succeeds(runsql("create alias qtemp/vlma for lib/qrpglesrc ( pgm )"))
        statement = DATED_TABLE.format(length=112, ccsid=280).lower().replace("(", " ( ").replace(",", " , ")
        self.assert_succeeds(runsql(statement))
        self.assertEqual(retrieve(self.ftp, "QTEMP/VLMF.VLMF")[1][:15], b"000100190502   ")

    def test_the_shape_of_a_source_file_from_the_catalog(self):
        self.host.add_file("LIB", "DATA", 50)
        cases = [("LIB", "QRPGLESRC", b"0010000280\r\n"), ("LIB", "DATA", b""), ("LIB", "MISSING", b""),
                 ("NOLIB", "QRPGLESRC", b""), ("lib", "QRPGLESRC", b"")]
        for library, file, expected in cases:
            with self.subTest(library=library, file=file):
                self.assert_succeeds(runsql(SHAPE_TABLE.format(library=library, file=file)))
                self.assertEqual(retrieve(self.ftp, "QTEMP/VLMC.VLMC")[1], expected)
                self.assert_succeeds(runsql("DROP TABLE QTEMP/VLMC"))

    def test_the_table_converts_to_the_ccsid_it_is_given(self):
        self.host.add_file("LIB", "QEUROSRC", 30, "*SRC", {"E": ([b"prezzo \xa4 \xe8"], "RPGLE", "")}, ccsid=1144)
        self.assert_succeeds(runsql("CREATE ALIAS QTEMP/VLMA FOR LIB/QEUROSRC(E)"))
        self.assert_succeeds(runsql(DATED_TABLE.format(length=30, ccsid=280)))
        self.ftp.sendcmd("TYPE C 1208")
        line = retrieve(self.ftp, "QTEMP/VLMF.VLMF")[1]
        self.assertEqual(line[12:], "prezzo \x1a è\r\n".encode("utf-8"))

    def test_failures_give_the_sql_message(self):
        self.assert_succeeds(runsql("CREATE ALIAS QTEMP/NOMBR FOR LIB/QRPGLESRC(NOSUCH)"))
        self.assert_succeeds(runsql("CREATE ALIAS QTEMP/VLMA FOR LIB/QRPGLESRC(PGM)"))
        cases = [
            ("CREATE ALIAS QTEMP/VLMA FOR LIB/QRPGLESRC(PGM)", "SQL0601: VLMA in QTEMP type *FILE already exists."),
            (DATED_TABLE.replace("QTEMP/VLMA", "QTEMP/NOMBR").format(length=112, ccsid=280),
             "SQL0204: NOSUCH in QRPGLESRC type *MEM not found."),
            (DATED_TABLE.replace("QTEMP/VLMA", "QTEMP/NOALIAS").format(length=112, ccsid=280),
             "SQL0204: NOALIAS in QTEMP type *FILE not found."),
            (DATED_TABLE.format(length=112, ccsid=4321), "SQL0189: Coded character set identifier 4321 not valid."),
            ("DROP TABLE QTEMP/NOTHERE", "SQL0204: NOTHERE in QTEMP type *FILE not found."),
            ("DROP ALIAS QTEMP/NOTHERE", "SQL0204: NOTHERE in QTEMP type *ALIAS not found."),
            ("SELECT * FROM LIB/QRPGLESRC", "SQL0104: Token SELECT was not valid."),
        ]
        for statement, message in cases:
            with self.subTest(statement=statement):
                self.assert_sql_fails(statement, message)

    def test_runsql_wants_its_statement_quoted_and_commitment_control_off(self):
        command = "RUNSQL SQL('DROP TABLE QTEMP/X') COMMIT(*CHG)"
        self.assertEqual(
            self.rcmd(command),
            failure(command, "CPD0084: Value '*CHG' for parameter COMMIT not valid.", "CPF0006: Errors occurred in command."),
        )


class Upload(SourceDatesTestCase):
    def prepare_copy(self, lines):
        """The QTEMP copy of the member as Put Files makes it: lines of 12 digits and text stored
        into a one-column table, inserted into a QTEMP source file."""
        self.assert_succeeds(runsql("CREATE TABLE QTEMP/VLMU (L CHAR(112) CCSID 280 NOT NULL)"))
        self.assertEqual(send(self.ftp, "QTEMP/VLMU.VLMU", b"".join(line + b"\r\n" for line in lines))[1],
                         "226 File transfer completed successfully.")
        self.assert_succeeds("CRTSRCPF FILE(QTEMP/VLMS) RCDLEN(112) MBR(VLMS) CCSID(280)")
        return self.rcmd(runsql(INSERT))

    def test_copy_keeps_numbers_and_dates_and_replaces_the_member_whole(self):
        lines = [b"000100190502     H DFTACTGRP(*NO)", b"000101" + today().encode() + b" new line", b"000200211117"]
        self.assertTrue(self.prepare_copy(lines).startswith("250 "))
        self.assert_succeeds("CPYF FROMFILE(QTEMP/VLMS) TOFILE(LIB/QRPGLESRC) FROMMBR(VLMS) TOMBR(PGM) MBROPT(*REPLACE)")
        self.assertEqual(self.host.member_stamps("LIB", "QRPGLESRC", "PGM"), [line[:12].decode() for line in lines])
        self.assertEqual(self.host.member_bytes("LIB", "QRPGLESRC", "PGM"), b"     H DFTACTGRP(*NO)\n new line\n\n")
        members = self.host.file_attributes("LIB", "QRPGLESRC")["members"]
        self.assertEqual((members["PGM"]["srctype"], members["PGM"]["text"]), ("RPGLE", "Program"))

    def test_copy_adds_a_missing_member(self):
        self.prepare_copy([b"000100240101x"])
        self.assert_succeeds("CPYF FROMFILE(QTEMP/VLMS) TOFILE(LIB/QRPGLESRC) FROMMBR(VLMS) TOMBR(NEWPGM) MBROPT(*REPLACE)")
        self.assertEqual(self.host.member_stamps("LIB", "QRPGLESRC", "NEWPGM"), ["000100240101"])

    def test_a_row_without_its_digits_fails_the_insert_and_the_member_stays(self):
        reply = self.prepare_copy([b"000100240101fine", b"00x100240101bad", b"000300240101after"])
        self.assertEqual(reply, failure(runsql(INSERT), "SQL0420: Character in CAST argument not valid."))
        self.assertEqual(self.host.member_stamps("LIB", "QRPGLESRC", "PGM"), STAMPS)

    def test_an_empty_copy_never_replaces_a_member(self):
        self.prepare_copy([])
        command = "CPYF FROMFILE(QTEMP/VLMS) TOFILE(LIB/QRPGLESRC) FROMMBR(VLMS) TOMBR(PGM) MBROPT(*REPLACE)"
        self.assertEqual(
            self.rcmd(command),
            failure(command, "CPF2869: Empty member VLMS in file VLMS in library QTEMP not copied.",
                    "CPF2817: Copy command ended because of error."),
        )
        self.assertEqual(self.host.member_stamps("LIB", "QRPGLESRC", "PGM"), STAMPS)

    def test_between_a_source_and_a_data_file_only_cvtsrc_copies_and_it_drops_numbers_and_dates(self):
        self.host.add_file("LIB", "FLAT", 100, members={"FLAT": ([b"flat line"], "", "")})
        command = "CPYF FROMFILE(LIB/FLAT) TOFILE(LIB/QRPGLESRC) TOMBR(PGM) MBROPT(*REPLACE)"
        self.assertEqual(
            self.rcmd(command),
            failure(command, "From-file FLAT and to-file QRPGLESRC are not both source or both data files:"
                    " FMTOPT(*CVTSRC) is needed.", "CPF2817: Copy command ended because of error."),
        )
        self.assert_succeeds(command[:-1] + ") FMTOPT(*CVTSRC)")
        self.assertEqual(self.host.member_stamps("LIB", "QRPGLESRC", "PGM"), ["000100000000"])
        self.assert_succeeds("CPYF FROMFILE(LIB/QRPGLESRC) TOFILE(LIB/FLAT) TOMBR(FLAT) MBROPT(*REPLACE) FMTOPT(*CVTSRC)")
        self.assertEqual(self.host.member_bytes("LIB", "FLAT", "FLAT"), b"flat line\n")

    def test_srcopt_seqnbr_renumbers(self):
        self.assert_succeeds("CRTSRCPF FILE(LIB/COPYSRC) RCDLEN(112)")
        self.assert_succeeds("CPYF FROMFILE(LIB/QRPGLESRC) TOFILE(LIB/COPYSRC) TOMBR(PGM) MBROPT(*ADD) SRCOPT(*SEQNBR)")
        self.assertEqual(self.host.member_stamps("LIB", "COPYSRC", "PGM"), ["000100190502", "000200000000", "000300211117"])

    def test_crtsrcpf_takes_a_ccsid(self):
        self.assert_succeeds("CRTSRCPF FILE(LIB/EURO) RCDLEN(40) CCSID(1144)")
        self.assertEqual(self.host.file_attributes("LIB", "EURO")["ccsid"], 1144)
        command = "CRTSRCPF FILE(LIB/ODD) CCSID(4321)"
        self.assertEqual(
            self.rcmd(command),
            failure(command, "CPD0084: Value '4321' for parameter CCSID not valid.", "CPF0006: Errors occurred in command."),
        )


class SessionLibrary(SourceDatesTestCase):
    def test_qtemp_objects_and_aliases_belong_to_the_session_and_end_with_it(self):
        self.assert_succeeds(runsql("CREATE ALIAS QTEMP/VLMA FOR LIB/QRPGLESRC(PGM)"))
        self.assert_succeeds(runsql(DATED_TABLE.format(length=112, ccsid=280)))
        other = self.connect()
        other.sendcmd("TYPE A")
        self.assertEqual(command_reply(other, "RETR QTEMP/VLMF.VLMF"), "550 Specified file VLMF in library QTEMP not found.")
        command = runsql(DATED_TABLE.format(length=112, ccsid=280))
        self.assertEqual(self.rcmd(command, other), failure(command, "SQL0204: VLMA in QTEMP type *FILE not found."))
        self.ftp.quit()
        again = self.connect()
        self.assert_succeeds(runsql("CREATE ALIAS QTEMP/VLMA FOR LIB/QRPGLESRC(PGM)"), again)


class WithoutRunsql(HostSimTestCase):
    options = ("--no-runsql",)

    def test_runsql_is_not_found(self):
        ftp = self.connect()
        command = runsql("DROP TABLE QTEMP/X")
        self.assertEqual(
            command_reply(ftp, "RCMD " + command),
            failure(command, "CPD0030: Command RUNSQL in library *LIBL not found.", "CPF0006: Errors occurred in command."),
        )
