"""The CL commands the host runs for RCMD, with the host's messages when they fail.

run(job, text) returns when the command ends normally and raises cl.CommandError otherwise. The
commands on data files and their fields are in data_commands.py.
"""

import os

from . import ccsid, cl, report, sql, store
from .host import PRINTER_JOB

_COMMANDS = {}


def command(name, keywords, positional):
    """Registers a function(job, bound) as the CL command name with its keywords in positional order."""
    def register(function):
        _COMMANDS[name] = (function, keywords.split(), positional)
        return function

    return register


def run(job, text):
    name, parameters = cl.split(text)
    # RUNSQL came with 7.1 by PTF: a host without it knows no such command.
    if name not in _COMMANDS or (name == "RUNSQL" and not job.host.runsql):
        raise cl.syntax_error(f"CPD0030: Command {name} in library *LIBL not found.")
    function, keywords, positional = _COMMANDS[name]
    function(job, cl.bind(parameters, keywords, positional))


def _not_created(library, file):
    return f"CPF7302: File {file} not created in library {library}."


def _create_file(job, bound, file_type, default_rcdlen, default_member):
    library_name, file_name = cl.qualified_name(cl.require(bound, "FILE"), "FILE", "*CURLIB")
    if default_rcdlen is None:
        rcdlen = cl.require(bound, "RCDLEN")
    else:
        rcdlen = bound.get("RCDLEN", str(default_rcdlen))
    rcdlen = cl.number(rcdlen, "RCDLEN", 1, 32766)
    member_name = cl.name(bound.get("MBR", default_member), "MBR", ("*FILE", "*NONE"))
    description = cl.text(bound.get("TEXT", "*BLANK"))
    # *JOB: the job's CCSID, which is the host's default here.
    file_ccsid = bound.get("CCSID", "*JOB")
    if cl.unquote(file_ccsid) == "*JOB":
        file_ccsid = ccsid.DEFAULT_FILE_CCSID
    else:
        file_ccsid = cl.number(file_ccsid, "CCSID", 1, 65535)
        if not ccsid.file_ccsid_known(file_ccsid):
            raise cl.syntax_error(f"CPD0084: Value '{file_ccsid}' for parameter CCSID not valid.")
    try:
        library = job.library(library_name)
    except store.LibraryNotFound as missing:
        raise cl.CommandError(
            f"CPF2110: Library {missing.library} not found.", _not_created(missing.library, file_name)
        ) from None
    if library.has_file(file_name):
        raise cl.CommandError(
            f"CPF5813: File {file_name} in library {library.name} already exists.",
            _not_created(library.name, file_name),
        )
    created = library.create_file(file_name, file_type, rcdlen, description, file_ccsid)
    if member_name == "*FILE":
        member_name = file_name
    if member_name != "*NONE":
        created.add_member(member_name)


# Files are described by their record length only: no DDS source (SRCFILE, SRCMBR) is compiled.
@command("CRTPF", "FILE RCDLEN FILETYPE MBR TEXT SIZE MAXMBRS LVLCHK AUT CCSID", 1)
def create_physical_file(job, bound):
    file_type = cl.special(bound.get("FILETYPE", "*DATA"), "FILETYPE", (store.DATA_FILE, store.SOURCE_FILE))
    _create_file(job, bound, file_type, None, "*FILE")


@command("CRTSRCPF", "FILE RCDLEN MBR TEXT SIZE MAXMBRS AUT CCSID", 3)
def create_source_physical_file(job, bound):
    _create_file(job, bound, store.SOURCE_FILE, 92, "*NONE")


@command("CRTLIB", "LIB TYPE ASP TEXT AUT CRTAUT", 3)
def create_library(job, bound):
    name = cl.name(cl.require(bound, "LIB"), "LIB")
    cl.special(bound.get("TYPE", "*PROD"), "TYPE", ("*PROD", "*TEST"))
    try:
        job.library(name)
    except store.LibraryNotFound:
        job.create_library(name)
        return
    raise cl.CommandError(f"CPF2111: Library {name} already exists.")


@command("DLTF", "FILE SYSTEM RMVCST", 1)
def delete_file(job, bound):
    library_name, file_name = cl.qualified_name(cl.require(bound, "FILE"), "FILE")
    try:
        job.file(library_name, file_name).delete()
    except store.LibraryNotFound as missing:
        raise cl.CommandError(f"CPF2110: Library {missing.library} not found.") from None
    except store.FileNotFound as missing:
        raise cl.CommandError(
            f"CPF2105: Object {file_name} in {missing.library} type *FILE not found."
        ) from None


@command("CHGPFM", "FILE MBR SRCTYPE EXPDATE SHARE TEXT", 2)
def change_member(job, bound):
    library_name, file_name = cl.qualified_name(cl.require(bound, "FILE"), "FILE")
    member_name = cl.name(cl.require(bound, "MBR"), "MBR")
    source_type = cl.name(bound.get("SRCTYPE", "*SAME"), "SRCTYPE", ("*SAME", "*NONE"))
    source_type = {"*SAME": None, "*NONE": ""}.get(source_type, source_type)
    text = None if cl.unquote(bound.get("TEXT", "*SAME")) == "*SAME" else cl.text(bound["TEXT"])
    try:
        member = job.file(library_name, file_name).member(member_name)
    except store.LibraryNotFound as missing:
        raise cl.CommandError(f"CPF9810: Library {missing.library} not found.") from None
    except store.FileNotFound as missing:
        raise cl.CommandError(f"CPF9812: File {file_name} in library {missing.library} not found.") from None
    except store.MemberNotFound as missing:
        raise cl.CommandError(
            f"CPF9815: Member {member_name} file {file_name} in library {missing.library} not found."
        ) from None
    member.update(source_type, text)


@command("DSPFD", "FILE TYPE OUTPUT FILEATR SYSTEM", 3)
def display_file_description(job, bound):
    library_name, file_name = cl.qualified_name(cl.require(bound, "FILE"), "FILE")
    cl.special(bound.get("TYPE", "*ALL"), "TYPE", ("*MBR",))
    cl.special(bound.get("OUTPUT", "*"), "OUTPUT", ("*", "*PRINT"))
    try:
        file = job.file(library_name, file_name)
    except (store.LibraryNotFound, store.FileNotFound):
        raise cl.CommandError(f"CPF3012: File {file_name} in library {library_name} not found.") from None
    host = job.host
    lines = report.member_report(file, host.language, host.system_name, store.now())
    host.spool.add(job.user, PRINTER_JOB, "QPDSPFD", lines)


def _spooled_file(job, bound):
    """The path of the spooled file that FILE, JOB and SPLNBR name; CPF3309 when there is none."""
    spooled_name = cl.name(cl.require(bound, "FILE"), "FILE")
    job_name = cl.unquote(bound.get("JOB", "*")).upper()
    if job_name == "*":
        owner, job_name = job.user, job.name
    else:
        parts = job_name.split("/")
        owner = parts[-2] if len(parts) > 1 else job.user
        job_name = parts[-1]
    selection = cl.unquote(bound.get("SPLNBR", "*ONLY")).upper()
    found = job.host.spool.files(owner, job_name, spooled_name)
    if selection == "*LAST":
        found = found[-1:]
    elif selection == "*ONLY":
        if len(found) > 1:
            raise cl.CommandError(
                f"CPF3340: More than one file with specified name found in job {owner}/{job_name}."
            )
    else:
        wanted = cl.number(selection, "SPLNBR", 1, 999999)
        found = [entry for entry in found if entry[0] == wanted]
    if not found:
        raise cl.CommandError(f"CPF3309: No files named {spooled_name} are active.")
    return found[0][1]


@command("CPYSPLF", "FILE TOFILE JOB SPLNBR TOMBR MBROPT CTLCHAR", 2)
def copy_spooled_file(job, bound):
    library_name, file_name = cl.qualified_name(cl.require(bound, "TOFILE"), "TOFILE")
    member_name = cl.name(bound.get("TOMBR", "*FIRST"), "TOMBR", ("*FIRST",))
    cl.special(bound.get("MBROPT", "*REPLACE"), "MBROPT", ("*REPLACE",))
    cl.special(bound.get("CTLCHAR", "*NONE"), "CTLCHAR", ("*NONE",))
    path = _spooled_file(job, bound)
    try:
        target = job.file(library_name, file_name)
    except (store.LibraryNotFound, store.FileNotFound):
        raise cl.CommandError(f"CPF9812: File {file_name} in library {library_name} not found.") from None
    try:
        member = target.first_member() if member_name == "*FIRST" else target.member(member_name)
    except store.MemberNotFound:
        if member_name == "*FIRST":
            raise cl.CommandError(
                f"CPF9815: Member *FIRST file {file_name} in library {target.library.name} not found."
            ) from None
        member = target.add_member(member_name)
    # Print lines that are all blank are not copied, as on the host.
    with open(path, "rb") as printed:
        member.replace_records(line.rstrip(b"\n") for line in printed if line.strip(b" \n"))


@command("DLTSPLF", "FILE JOB SPLNBR", 1)
def delete_spooled_file(job, bound):
    os.remove(_spooled_file(job, bound))


@command("RUNSQL", "SQL COMMIT NAMING", 1)
def run_sql(job, bound):
    statement = cl.require(bound, "SQL").strip()
    if not (len(statement) >= 2 and statement.startswith("'") and statement.endswith("'")):
        raise cl.syntax_error(f"CPD0084: Value '{statement}' for parameter SQL not valid.")
    cl.special(bound.get("COMMIT", "*CHG"), "COMMIT", ("*NONE", "*NC"))
    cl.special(bound.get("NAMING", "*SYS"), "NAMING", ("*SYS",))
    sql.run(job, cl.unquote(statement))


_COPY_FAILED = "CPF2817: Copy command ended because of error."


def _copy_file_operand(job, raw, keyword):
    library_name, file_name = cl.qualified_name(raw, keyword)
    try:
        return job.file(library_name, file_name)
    except (store.LibraryNotFound, store.FileNotFound):
        raise cl.CommandError(f"CPF9812: File {file_name} in library {library_name} not found.", _COPY_FAILED) from None


def _copied_records(from_member, to_file, source_options):
    """The from-member's records as (sequence, date, text) for a source to-file, or texts for a
    data one, converted to the to-file's CCSID."""
    from_file = from_member.file
    if from_file.is_source:
        records = from_member.source_records()
    else:
        records = [(0, 0, text) for batch in from_member.record_batches() for text in batch]
    records = [(sequence, date, ccsid.between_files(text, from_file.ccsid, to_file.ccsid))
               for sequence, date, text in records]
    if not to_file.is_source:
        return [text for _, _, text in records]
    # A data from-file has no numbers or dates to keep: they are made as SRCOPT(*SEQNBR *DATE).
    if not from_file.is_source:
        source_options = {"*SEQNBR", "*DATE"}
    if "*SEQNBR" in source_options:
        records = [(stamp[0], date, text) for stamp, (_, date, text) in
                   zip(store.resequenced([0] * len(records)), records)]
    if "*DATE" in source_options:
        records = [(sequence, 0, text) for sequence, _, text in records]
    return records


@command("CPYF", "FROMFILE TOFILE FROMMBR TOMBR MBROPT CRTFILE FMTOPT SRCOPT", 6)
def copy_file(job, bound):
    from_file = _copy_file_operand(job, cl.require(bound, "FROMFILE"), "FROMFILE")
    to_file = _copy_file_operand(job, cl.require(bound, "TOFILE"), "TOFILE")
    # Records of described files are copied field for field, as the host keeps them.
    if from_file.described or to_file.described:
        data_commands.copy_described_file(job, bound)
        return
    from_member_name = cl.name(bound.get("FROMMBR", "*FIRST"), "FROMMBR", ("*FIRST",))
    to_member_name = cl.name(bound.get("TOMBR", "*FIRST"), "TOMBR", ("*FIRST", "*FROMMBR"))
    option = cl.special(bound.get("MBROPT", "*NONE"), "MBROPT", ("*REPLACE", "*ADD"))
    cl.special(bound.get("CRTFILE", "*NO"), "CRTFILE", ("*NO",))
    format_option = cl.special(bound.get("FMTOPT", "*NONE"), "FMTOPT", ("*NONE", "*CVTSRC", "*NOCHK", "*MAP"))
    source_options = {cl.special(value, "SRCOPT", ("*SAME", "*SEQNBR", "*DATE"))
                      for value in cl.unquote(bound.get("SRCOPT", "*SAME")).split()}
    try:
        if from_member_name == "*FIRST":
            from_member = from_file.first_member()
        else:
            from_member = from_file.member(from_member_name)
    except store.MemberNotFound as missing:
        raise cl.CommandError(
            f"CPF9815: Member {missing.member} file {from_file.name} in library {from_file.library.name} not found.",
            _COPY_FAILED,
        ) from None
    # Between a source and a data file only FMTOPT(*CVTSRC) copies, and it copies the text alone.
    if from_file.is_source != to_file.is_source and format_option != "*CVTSRC":
        raise cl.CommandError(
            f"From-file {from_file.name} and to-file {to_file.name} are not both source or both data"
            " files: FMTOPT(*CVTSRC) is needed.",
            _COPY_FAILED,
        )
    records = _copied_records(from_member, to_file, source_options)
    # An empty from-member is never copied over a member with MBROPT(*REPLACE): the to-member stays.
    if not records and option == "*REPLACE":
        raise cl.CommandError(
            f"CPF2869: Empty member {from_member.name} in file {from_file.name} in library"
            f" {from_file.library.name} not copied.",
            _COPY_FAILED,
        )
    if to_member_name == "*FROMMBR":
        to_member_name = from_member.name
    try:
        to_member = to_file.first_member() if to_member_name == "*FIRST" else to_file.member(to_member_name)
    except store.MemberNotFound:
        if to_member_name == "*FIRST":
            raise cl.CommandError(
                f"CPF9815: Member *FIRST file {to_file.name} in library {to_file.library.name} not found.",
                _COPY_FAILED,
            ) from None
        # A missing to-member is added.
        to_member = to_file.add_member(to_member_name)
    if option == "*ADD":
        if to_file.is_source:
            records = to_member.source_records() + records
        else:
            records = [text for batch in to_member.record_batches() for text in batch] + records
    if to_file.is_source:
        to_member.replace_source_records(records)
    else:
        to_member.replace_records(records)


# Registers the commands on data files; it needs `command` above.
from . import data_commands  # noqa: E402,F401
