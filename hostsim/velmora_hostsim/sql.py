"""The SQL statements that Velmora runs through RUNSQL to keep source sequence numbers and dates,
recognised by their shapes: this is no SQL engine, and a statement of any other shape is refused
as the host refuses a statement it cannot parse.

System naming (LIB/OBJECT), as RUNSQL uses by default. Names are ordinary identifiers, taken in
capitals, or delimited ones in double quotes, taken as written. The shapes, blanks free around
punctuation and keywords in any letter case:

    CREATE ALIAS L/A FOR L/F (M)
    CREATE TABLE L/T AS (SELECT CAST(DIGITS(SRCSEQ) CONCAT DIGITS(SRCDAT) CONCAT SRCDTA
        AS CHAR(n) CCSID c) AS X FROM L/A Y ORDER BY RRN(Y)) WITH DATA
    CREATE TABLE L/T AS (SELECT DIGITS(DEC(LENGTH, 5, 0)) CONCAT DIGITS(DEC(COALESCE(CCSID, 0), 5, 0))
        AS X FROM QSYS2/SYSCOLUMNS WHERE SYSTEM_TABLE_SCHEMA = 'L' AND SYSTEM_TABLE_NAME = 'F'
        AND SYSTEM_COLUMN_NAME = 'SRCDTA') WITH DATA
    CREATE TABLE L/T (X CHAR(n) CCSID c NOT NULL)
    INSERT INTO L/S (SRCSEQ, SRCDAT, SRCDTA) SELECT DEC(SUBSTR(X, 1, 6), 6, 0) * 0.01,
        DEC(SUBSTR(X, 7, 6), 6, 0), SUBSTR(X, 13) FROM L/T Y ORDER BY RRN(Y)
    DROP TABLE L/T
    DROP ALIAS L/A

A table is a data physical file of one member named like it, of record length n and CCSID c.
An alias lives as long as the job that made it. A failing statement raises cl.CommandError with
the SQL message, which RUNSQL sends as its escape message; rows an INSERT had inserted before a
row failed stay inserted, as under COMMIT(*NONE).
"""

import re

from . import ccsid, cl, store

SOURCE_TEXT_COLUMN = "SRCDTA"
_NAME = r'("[^"]{1,128}"|[A-Z$#@][A-Z0-9$#@_]{0,127})'
_PLACEHOLDERS = {"{N}": _NAME, "{D}": r"(\d{1,9})", "{S}": r"'([^']*)'"}
_PUNCTUATION = ("(", ")", ",", "/", "=", "*")


def _shape(template):
    """A pattern for template: its tokens in order, blanks between words, any blanks around
    punctuation."""
    pattern = r"\s*"
    for token in template.split():
        if token in _PUNCTUATION:
            pattern += r"\s*" + re.escape(token) + r"\s*"
            continue
        if not pattern.endswith(r"\s*"):
            pattern += r"\s+"
        pattern += _PLACEHOLDERS.get(token, re.escape(token))
    return re.compile(pattern + r"\s*", re.IGNORECASE)


_CREATE_ALIAS = _shape("CREATE ALIAS {N} / {N} FOR {N} / {N} ( {N} )")
_CREATE_DATED_TABLE = _shape(
    "CREATE TABLE {N} / {N} AS ( SELECT CAST ( DIGITS ( SRCSEQ ) CONCAT DIGITS ( SRCDAT ) CONCAT SRCDTA"
    " AS CHAR ( {D} ) CCSID {D} ) AS {N} FROM {N} / {N} {N} ORDER BY RRN ( {N} ) ) WITH DATA"
)
_CREATE_SHAPE_TABLE = _shape(
    "CREATE TABLE {N} / {N} AS ( SELECT DIGITS ( DEC ( LENGTH , 5 , 0 ) ) CONCAT"
    " DIGITS ( DEC ( COALESCE ( CCSID , 0 ) , 5 , 0 ) ) AS {N} FROM QSYS2 / SYSCOLUMNS"
    " WHERE SYSTEM_TABLE_SCHEMA = {S} AND SYSTEM_TABLE_NAME = {S} AND SYSTEM_COLUMN_NAME = {S} ) WITH DATA"
)
_CREATE_TABLE = _shape("CREATE TABLE {N} / {N} ( {N} CHAR ( {D} ) CCSID {D} NOT NULL )")
_INSERT_DATED = _shape(
    "INSERT INTO {N} / {N} ( SRCSEQ , SRCDAT , SRCDTA ) SELECT DEC ( SUBSTR ( {N} , 1 , 6 ) , 6 , 0 ) * 0.01 ,"
    " DEC ( SUBSTR ( {N} , 7 , 6 ) , 6 , 0 ) , SUBSTR ( {N} , 13 ) FROM {N} / {N} {N} ORDER BY RRN ( {N} )"
)
_DROP = _shape("DROP {N} {N} / {N}")


def _name(token):
    """An identifier as the host keeps it: a delimited one as written, an ordinary one in capitals."""
    if token.startswith('"'):
        return token[1:-1]
    return token.upper()


def _not_found(library, name):
    return cl.CommandError(f"SQL0204: {name} in {library} type *FILE not found.")


def _exists(library, name):
    return cl.CommandError(f"SQL0601: {name} in {library} type *FILE already exists.")


def _library(job, name):
    try:
        return job.library(name)
    except store.LibraryNotFound:
        raise cl.CommandError(f"SQL0204: {name} in *LIBL type *LIB not found.") from None


def _member(job, library_name, name):
    """The member that a table reference names: an alias's member, or a file's first member."""
    alias = job.aliases.get((library_name, name))
    if alias is not None:
        library_name, name, member_name = alias
    library = _library(job, library_name)
    if not library.has_file(name):
        raise _not_found(library_name, name)
    file = library.file(name)
    if alias is None:
        try:
            return file.first_member()
        except store.MemberNotFound:
            raise cl.CommandError(f"SQL0204: *FIRST in {name} type *MEM not found.") from None
    try:
        return file.member(member_name)
    except store.MemberNotFound:
        raise cl.CommandError(f"SQL0204: {member_name} in {name} type *MEM not found.") from None


def _new_table(job, library_name, name, length, table_ccsid):
    library = _library(job, library_name)
    if library.has_file(name) or (library_name, name) in job.aliases:
        raise _exists(library_name, name)
    if not ccsid.file_ccsid_known(table_ccsid):
        raise cl.CommandError(f"SQL0189: Coded character set identifier {table_ccsid} not valid.")
    if not 1 <= length <= 32766:
        raise cl.CommandError("SQL0604: Length, precision, or scale attribute for column not valid.")
    table = library.create_file(name, store.DATA_FILE, length, "", table_ccsid)
    return table.add_member(name)


def _same_correlation(first, second):
    if _name(first) != _name(second):
        raise cl.CommandError(f"SQL0206: Column or global variable {_name(second)} not found.")


def _create_alias(job, match):
    alias_library, alias, library, file, member = (_name(token) for token in match.groups())
    target = _library(job, alias_library)
    if target.has_file(alias) or (alias_library, alias) in job.aliases:
        raise _exists(alias_library, alias)
    # The object an alias names need not exist when the alias is created.
    job.aliases[(alias_library, alias)] = (library, file, member)


def _create_dated_table(job, match):
    library, name, length, table_ccsid, _, from_library, source, correlation, ordered_by = match.groups()
    _same_correlation(correlation, ordered_by)
    member = _member(job, _name(from_library), _name(source))
    if not member.file.is_source:
        raise cl.CommandError("SQL0206: Column or global variable SRCSEQ not found.")
    created = _new_table(job, _name(library), _name(name), int(length), int(table_ccsid))
    records = []
    for sequence, date, text in member.source_records():
        text = ccsid.between_files(text, member.file.ccsid, created.file.ccsid)
        records.append(store.stamp_text((sequence, date)).encode("ascii") + text)
    created.replace_records(records)


def _create_shape_table(job, match):
    library, name, _, schema, table, column = match.groups()
    created = _new_table(job, _name(library), _name(name), 10, ccsid.DEFAULT_FILE_CCSID)
    rows = []
    try:
        file = job.library(schema).file(table)
    except (store.LibraryNotFound, store.FileNotFound):
        file = None
    # A source file's text column holds its record length less the sequence number and date.
    if file is not None and file.is_source and column == SOURCE_TEXT_COLUMN:
        rows.append(f"{file.data_length:05d}{file.ccsid:05d}".encode("ascii"))
    created.replace_records(rows)


def _create_table(job, match):
    library, name, _, length, table_ccsid = match.groups()
    _new_table(job, _name(library), _name(name), int(length), int(table_ccsid))


def _insert_dated(job, match):
    library, name, first, second, third, from_library, source, correlation, ordered_by = match.groups()
    _same_correlation(correlation, ordered_by)
    for column in (second, third):
        _same_correlation(first, column)
    target = _member(job, _name(library), _name(name))
    if not target.file.is_source:
        raise cl.CommandError("SQL0206: Column or global variable SRCSEQ not found.")
    rows = _member(job, _name(from_library), _name(source))
    records = target.source_records()
    failure = None
    for batch in rows.record_batches():
        for row in batch:
            stamp = row[: store.SOURCE_PREFIX_LENGTH]
            if len(stamp) < store.SOURCE_PREFIX_LENGTH or not stamp.isdigit():
                failure = cl.CommandError("SQL0420: Character in CAST argument not valid.")
                break
            text = ccsid.between_files(row[store.SOURCE_PREFIX_LENGTH :], rows.file.ccsid, target.file.ccsid)
            records.append((int(stamp[:6]), int(stamp[6:]), text))
        if failure:
            break
    target.replace_source_records(records)
    if failure:
        raise failure


def _drop(job, match):
    kind, library_name, name = (_name(token) for token in match.groups())
    if kind == "ALIAS":
        if job.aliases.pop((library_name, name), None) is None:
            raise cl.CommandError(f"SQL0204: {name} in {library_name} type *ALIAS not found.")
        return
    if kind != "TABLE":
        raise cl.CommandError(f"SQL0104: Token {kind} was not valid.")
    library = _library(job, library_name)
    if not library.has_file(name):
        raise _not_found(library_name, name)
    library.file(name).delete()


_STATEMENTS = [
    (_CREATE_ALIAS, _create_alias),
    (_CREATE_DATED_TABLE, _create_dated_table),
    (_CREATE_SHAPE_TABLE, _create_shape_table),
    (_CREATE_TABLE, _create_table),
    (_INSERT_DATED, _insert_dated),
    (_DROP, _drop),
]


def run(job, statement):
    """Runs one statement of the shapes above; raises cl.CommandError with the SQL message."""
    for shape, action in _STATEMENTS:
        match = shape.fullmatch(statement)
        if match:
            action(job, match)
            return
    first = statement.split()[0] if statement.split() else statement
    raise cl.CommandError(f"SQL0104: Token {first} was not valid.")
