"""DSPFFD's outfile: one record of format QWHDRFFD (model file QSYS/QADSPFFD) for each field of a file.

The columns up to WHEWRD stand where a printout of QADSPFFD's layout puts them (midrange-l,
2004-10), character and zoned as there; the field's CCSID, WHCSID, is packed (5,0) at 492, as a
public reader of the outfile has it. The other columns of the host's record are not modelled:
blank filler holds their places, to the record length of 1040 that printout gives.
"""

from .records import Field, RecordFormat

FORMAT_NAME = "QWHDRFFD"

QWHDRFFD = RecordFormat([
    Field("WHFILE", "A", 10, text="File"),
    Field("WHLIB", "A", 10, text="Library"),
    Field("WHCRTD", "A", 7, text="File creation date"),
    Field("WHFTYP", "A", 1, text="Type of file: P=Physical"),
    Field("WHCNT", "S", 5, text="Number of record formats"),
    Field("WHDTTM", "A", 13, text="Retrieval date: century/date/time"),
    Field("WHNAME", "A", 10, text="Record format"),
    Field("WHSEQ", "A", 13, text="Format level identifier"),
    Field("WHTEXT", "A", 50, text="Format text description"),
    Field("WHFLDN", "S", 5, text="Number of fields in the format"),
    Field("WHRLEN", "S", 5, text="Record format length"),
    Field("WHFLDI", "A", 10, text="Internal field name"),
    Field("WHFLDE", "A", 10, text="External field name"),
    Field("WHFOBO", "S", 5, text="Output buffer position"),
    Field("WHIBO", "S", 5, text="Input buffer position"),
    Field("WHFLDB", "S", 5, text="Field length in bytes"),
    Field("WHFLDD", "S", 2, text="Number of digits"),
    Field("WHFLDP", "S", 2, text="Decimal positions"),
    Field("WHFTXT", "A", 50, text="Field text description"),
    Field("WHRCDE", "S", 3, text="Reference code"),
    Field("WHRFIL", "A", 10, text="Reference file"),
    Field("WHRLIB", "A", 10, text="Reference library"),
    Field("WHRFMT", "A", 10, text="Reference record format"),
    Field("WHRFLD", "A", 10, text="Reference field"),
    Field("WHCHD1", "A", 20, text="Column heading 1"),
    Field("WHCHD2", "A", 20, text="Column heading 2"),
    Field("WHCHD3", "A", 20, text="Column heading 3"),
    Field("WHFLDT", "A", 1, text="Field type"),
    Field("WHFIOB", "A", 1, text="I/O attribute"),
    Field("WHECDE", "A", 2, text="Edit code"),
    Field("WHEWRD", "A", 32, text="Edit word"),
    Field("WHFILL1", "A", 134, text="Columns not modelled"),
    Field("WHCSID", "P", 5, text="Coded character set identifier"),
    Field("WHFILL2", "A", 546, text="Columns not modelled"),
])


def _century_date(moment):
    """CYYMMDD: the century digit 0 for the 1900s, 1 for the 2000s."""
    return f"{moment.year // 100 - 19}{moment:%y%m%d}"


def field_records(file, library_name, retrieved):
    """The outfile's record values for each field of file; a file that lists no fields has one
    character field named like the file, of the record length, as a program-described file."""
    fields = file.format.fields if file.described else [Field(file.name, "A", file.rcdlen)]
    record_length = sum(field.byte_length for field in fields)
    position = 1
    stamp = _century_date(retrieved) + f"{retrieved:%H%M%S}"
    for field in fields:
        values = {
            "WHFILE": file.name, "WHLIB": library_name, "WHCRTD": _century_date(retrieved), "WHFTYP": "P",
            "WHCNT": 1, "WHDTTM": stamp, "WHNAME": file.name, "WHSEQ": "0000000000000", "WHTEXT": file.text,
            "WHFLDN": len(fields), "WHRLEN": record_length, "WHFLDI": field.name, "WHFLDE": field.name,
            "WHFOBO": position, "WHIBO": position, "WHFLDB": field.byte_length, "WHFLDD": field.digits,
            "WHFLDP": field.decimals, "WHFTXT": field.text, "WHRCDE": 0, "WHFLDT": field.type, "WHFIOB": "B",
            "WHCSID": 0 if field.type in "SPBF" else file.ccsid,
        }
        position += field.byte_length
        yield [values.get(column.name, 0 if column.type in "SP" else "") for column in QWHDRFFD.fields]
