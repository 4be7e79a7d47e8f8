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
