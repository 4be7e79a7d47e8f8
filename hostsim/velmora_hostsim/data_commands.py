"""The CL commands on data files and their fields: DSPFFD to an outfile, CPYTOIMPF and CPYFRMIMPF,
CRTDUPOBJ, CPYF and CLRPFM.

The copy commands end as the host documents for its copy commands: when one fails, its escape
message CPF2817 comes after at least one diagnostic, and the to-file member is neither cleared nor
given any record.
"""

import os
import tempfile

from . import cl, delimited, outfiles, store
from .ccsid import StoredCharacters
from .commands import command
from .records import DataError, Field

COPY_ENDED = "CPF2817: Copy command ended because of error."
# How many rejected records CPYFRMIMPF names, one diagnostic each.
_NAMED_REJECTIONS = 10


def _copy_failed(*diagnostics):
    return cl.CommandError(*diagnostics, COPY_ENDED)


def _file_and_member(raw, keyword, default_library="*LIBL"):
    """A FROMFILE or TOFILE element list, "LIB/FILE MEMBER", as (library, file, member)."""
    words = cl.unquote(raw).split()
    if not words or len(words) > 2:
        raise cl.syntax_error(f"CPD0084: Value '{raw.strip()}' for parameter {keyword} not valid.")
    library, file = cl.qualified_name(words[0], keyword, default_library)
    member = cl.name(words[1], keyword, ("*FIRST",)) if len(words) > 1 else "*FIRST"
    return library, file, member


def _member(file, name):
    return file.first_member() if name == "*FIRST" else file.member(name)


class _Records:
    """The values of a file's records and back. A file that lists no fields has one character
    field named like the file, of the data length, as a program-described file."""

    def __init__(self, file):
        self.file = file
        self.fields = file.format.fields if file.described else [Field(file.name, "A", file.data_length)]
        self._characters = StoredCharacters(file.ccsid)

    def values(self, record):
        if self.file.described:
            return self.file.format.decode(record, self.file.code_page)
        return [self._characters.text(record).ljust(self.file.data_length)]

    def record(self, values):
        if self.file.described:
            return self.file.format.encode(values, self.file.code_page)
        return self._characters.stored(values[0])


class _NewRecords:
    """Records written to a temporary file beside member, which replace or follow its records only
    once all are there."""

    def __init__(self, member):
        self._member = member
        self._file = member.file
        self._out = tempfile.NamedTemporaryFile(dir=self._file.path, prefix="_copy", suffix=".tmp", delete=False)

    def add(self, record):
        self._out.writelines(self._file.stored_records([record]))

    def commit(self, replace):
        self._out.close()
        if replace:
            os.replace(self._out.name, self._member.path)
        else:
            with open(self._out.name, "rb") as added:
                self._member.add_records_from(added)
            os.remove(self._out.name)
        self._member.records_changed()

    def discard(self):
        self._out.close()
        os.remove(self._out.name)


@command("DSPFFD", "FILE OUTPUT OUTFILE OUTMBR SYSTEM", 2)
def display_file_field_description(job, bound):
    """Only OUTPUT(*OUTFILE) is modelled: the outfile of format QWHDRFFD, created when missing."""
    library_name, file_name = cl.qualified_name(cl.require(bound, "FILE"), "FILE")
    cl.special(bound.get("OUTPUT", "*"), "OUTPUT", ("*OUTFILE",))
    out_library, out_name = cl.qualified_name(cl.require(bound, "OUTFILE"), "OUTFILE", "*CURLIB")
    option = cl.unquote(bound.get("OUTMBR", "*FIRST *REPLACE")).split()
    replace = cl.special(option[1] if len(option) > 1 else "*REPLACE", "OUTMBR", ("*REPLACE", "*ADD")) == "*REPLACE"
    try:
        file = job.file(library_name, file_name)
    except (store.LibraryNotFound, store.FileNotFound):
        raise cl.CommandError(f"CPF3012: File {file_name} in library {library_name} not found.") from None
    try:
        library = job.library(out_library)
    except store.LibraryNotFound:
        raise cl.CommandError(f"CPF2110: Library {out_library} not found.") from None
    if library.has_file(out_name):
        outfile = library.file(out_name)
        if not (outfile.described and outfile.format.same_as(outfiles.QWHDRFFD)):
            raise cl.CommandError(f"CPF3064: File {out_name} in library {library.name} not an outfile of QADSPFFD.")
    else:
        outfile = library.create_file(out_name, store.DATA_FILE, 0, record_format=outfiles.QWHDRFFD)
        outfile.add_member(out_name)
    member = outfile.first_member()
    shown_library = file.library.name
    records = (
        outfiles.QWHDRFFD.encode(values, outfile.code_page)
        for values in outfiles.field_records(file, shown_library, store.now())
    )
    if replace:
        member.replace_records(records)
    else:
        member.add_records(records)


class _DelimitedCopy:
    """What CPYTOIMPF and CPYFRMIMPF take alike from their parameters, checked in the host's order:
    FROMFILE, TOFILE, MBROPT and the delimiters, then the from-member and the to-member, which is
    added when it is named and missing."""

    def __init__(self, job, bound):
        from_library, from_name, from_member = _file_and_member(cl.require(bound, "FROMFILE"), "FROMFILE")
        to_library, self.to_name, to_member = _file_and_member(cl.require(bound, "TOFILE"), "TOFILE")
        self.replace = cl.special(bound.get("MBROPT", "*ADD"), "MBROPT", ("*ADD", "*REPLACE")) == "*REPLACE"
        try:
            self.delimiters = delimited.Delimiters(bound)
        except delimited.Rejected as problem:
            raise _copy_failed(str(problem)) from None
        self.source = _from_member(job, from_library, from_name, from_member)
        self.target = _to_member(job, to_library, self.to_name, to_member)


@command("CPYTOIMPF", "FROMFILE TOFILE MBROPT RCDDLM DTAFMT STRDLM STRESCCHR FLDDLM DECPNT DATFMT TIMFMT RMVBLANK", 2)
def copy_to_import_file(job, bound):
    """A database to-file only (no TOSTMF): each from-record becomes one record of delimited text."""
    copy = _DelimitedCopy(job, bound)
    source, target = copy.source, copy.target
    if target.file.described and len(target.file.format.fields) > 1:
        raise _copy_failed(f"To-file {copy.to_name} has more than one field.")
    records = _Records(source.file)
    characters = StoredCharacters(target.file.ccsid)
    written = _NewRecords(target)
    try:
        for number, record in enumerate(source.records(), 1):
            try:
                line = copy.delimiters.line(records.fields, records.values(record))
            except DataError as error:
                raise _copy_failed(
                    f"CPF5029: Data mapping error on member {source.name}, record {number}: {error}."
                ) from None
            if len(line) > target.file.data_length:
                raise _copy_failed(
                    f"Record {number} of delimited text is {len(line)} long, more than the "
                    f"{target.file.data_length} of to-file {copy.to_name}."
                )
            written.add(characters.stored(line))
    except cl.CommandError:
        written.discard()
        raise
    written.commit(copy.replace)


@command("CPYFRMIMPF",
         "FROMFILE TOFILE MBROPT RCDDLM DTAFMT STRDLM STRESCCHR FLDDLM DECPNT DATFMT TIMFMT RMVBLANK ERRRCDFILE", 2)
def copy_from_import_file(job, bound):
    """A database from-file only (no FROMSTMF). Every record whose values do not fit the to-file's
    fields goes to ERRRCDFILE; with any such record none is copied."""
    copy = _DelimitedCopy(job, bound)
    source, target = copy.source, copy.target
    errors = None
    if "ERRRCDFILE" in bound:
        errors = _to_member(job, *_file_and_member(bound["ERRRCDFILE"], "ERRRCDFILE"))
    text = StoredCharacters(source.file.ccsid)
    records = _Records(target.file)
    written = _NewRecords(target)
    rejected = []
    for number, record in enumerate(source.records(), 1):
        try:
            values = copy.delimiters.values(records.fields, text.text(record))
        except delimited.Rejected as reason:
            rejected.append((number, str(reason), record))
            continue
        if not rejected:
            written.add(records.record(values))
    if not rejected:
        written.commit(copy.replace)
        return
    written.discard()
    if errors:
        errors.add_records(record for _, _, record in rejected)
    diagnostics = [
        f"Record {number} of member {source.name} not copied: {reason}."
        for number, reason, _ in rejected[:_NAMED_REJECTIONS]
    ]
    raise _copy_failed(*diagnostics, f"{len(rejected)} records of member {source.name} not copied.")


def _from_member(job, library_name, file_name, member_name):
    try:
        return _member(job.file(library_name, file_name), member_name)
    except (store.LibraryNotFound, store.FileNotFound):
        raise _copy_failed(f"CPF2802: From-file {file_name} in {library_name} not found.") from None
    except store.MemberNotFound:
        raise _copy_failed(f"Member {member_name} of from-file {file_name} in {library_name} not found.") from None


def _to_member(job, library_name, file_name, member_name):
    try:
        file = job.file(library_name, file_name)
    except (store.LibraryNotFound, store.FileNotFound):
        raise _copy_failed(f"To-file {file_name} in {library_name} not found.") from None
    try:
        return _member(file, member_name)
    except store.MemberNotFound:
        if member_name == "*FIRST":
            raise _copy_failed(f"To-file {file_name} in {library_name} has no member.") from None
        return file.add_member(member_name)


@command("CRTDUPOBJ", "OBJ FROMLIB OBJTYPE TOLIB NEWOBJ DATA CST TRG", 3)
def create_duplicate_object(job, bound):
    """Files only: the description, fields and members; their records too with DATA(*YES)."""
    name = cl.name(cl.require(bound, "OBJ"), "OBJ")
    from_library = cl.name(cl.require(bound, "FROMLIB"), "FROMLIB", ("*LIBL", "*CURLIB"))
    cl.special(cl.require(bound, "OBJTYPE"), "OBJTYPE", ("*FILE",))
    to_library = cl.name(bound.get("TOLIB", "*FROMLIB"), "TOLIB", ("*FROMLIB", "*CURLIB"))
    new_name = cl.name(bound.get("NEWOBJ", "*OBJ"), "NEWOBJ", ("*OBJ",))
    data = cl.special(bound.get("DATA", "*NO"), "DATA", ("*NO", "*YES")) == "*YES"
    cl.special(bound.get("CST", "*YES"), "CST", ("*YES", "*NO"))
    cl.special(bound.get("TRG", "*YES"), "TRG", ("*YES", "*NO"))
    new_name = name if new_name == "*OBJ" else new_name
    try:
        original = job.file(from_library, name)
    except (store.LibraryNotFound, store.FileNotFound):
        raise cl.CommandError(f"CPF2105: Object {name} in {from_library} type *FILE not found.") from None
    if to_library == "*FROMLIB":
        to_library = original.library.name
    try:
        library = job.library(to_library)
    except store.LibraryNotFound:
        raise cl.CommandError(f"CPF2110: Library {to_library} not found.") from None
    if library.has_file(new_name):
        raise cl.CommandError(
            f"CPF2112: Object {new_name} in library {library.name} type *FILE already exists.",
            "CPF2130: 0 objects duplicated. 1 objects not duplicated.",
        )
    copy = library.create_file(new_name, original.type, original.rcdlen, original.text, original.ccsid, original.format)
    for member_name in original.member_names():
        member = copy.add_member(member_name)
        if data:
            member.replace_records(original.member(member_name).records())


def copy_described_file(job, bound):
    """CPYF between described files of the same fields; no FMTOPT, no record selection."""
    from_library, from_name = cl.qualified_name(cl.require(bound, "FROMFILE"), "FROMFILE")
    to_library, to_name = cl.qualified_name(cl.require(bound, "TOFILE"), "TOFILE")
    from_member = cl.name(bound.get("FROMMBR", "*FIRST"), "FROMMBR", ("*FIRST",))
    to_member = cl.name(bound.get("TOMBR", "*FIRST"), "TOMBR", ("*FIRST",))
    option = cl.special(bound.get("MBROPT", "*NONE"), "MBROPT", ("*NONE", "*ADD", "*REPLACE"))
    cl.special(bound.get("CRTFILE", "*NO"), "CRTFILE", ("*NO",))
    source = _from_member(job, from_library, from_name, from_member)
    target = _to_member(job, to_library, to_name, to_member)
    formats = (source.file.format, target.file.format)
    if bool(formats[0]) != bool(formats[1]) or (formats[0] and not formats[0].same_as(formats[1])):
        raise _copy_failed(f"Record formats of files {from_name} and {to_name} differ.")
    if source.record_count() == 0 and option == "*REPLACE":
        # The host skips an empty from-member rather than clear the to-member.
        raise _copy_failed(f"CPF2869: Empty member {source.name} bypassed.")
    if option == "*NONE" and target.record_count():
        raise _copy_failed(f"To-file member {target.name} not empty: MBROPT(*NONE) adds no record to it.")
    written = _NewRecords(target)
    for record in source.records():
        written.add(record)
    written.commit(option == "*REPLACE")


@command("CLRPFM", "FILE MBR", 2)
def clear_physical_file_member(job, bound):
    library_name, file_name = cl.qualified_name(cl.require(bound, "FILE"), "FILE")
    member_name = cl.name(bound.get("MBR", "*FIRST"), "MBR", ("*FIRST",))
    try:
        file = job.file(library_name, file_name)
    except (store.LibraryNotFound, store.FileNotFound):
        raise cl.CommandError(f"CPF3142: File {file_name} in library {library_name} not found.") from None
    try:
        member = _member(file, member_name)
    except store.MemberNotFound:
        raise cl.CommandError(f"CPF3141: Member {member_name} not found.") from None
    member.replace_records([])
