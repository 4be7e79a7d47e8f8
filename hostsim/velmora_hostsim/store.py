"""The host's objects on disk: libraries, physical files and their members under the root folder.

    ROOT/LIB/                 a library
    ROOT/LIB/FILE/file.json   a physical file and its members' attributes
    ROOT/LIB/FILE/MBR.MBR     a member: its records, each followed by LF, without trailing blanks
    ROOT/LIB/FILE/MBR.SEQ     of a source member: each record's sequence number and date

Records are bytes: the characters of the file's CCSID as 8-bit text (see ccsid.py; Latin-1 for the
default CCSID 280). A file whose attributes list its fields (an externally described file,
records.py) keeps its records instead as the host does, in EBCDIC, each of the record length,
back to back. Every command reads the store afresh, so objects written into ROOT while the
server runs are seen at once.
"""

import datetime
import json
import os
import re
import shutil
import tempfile

from . import ccsid as ccsids
from .ccsid import DEFAULT_FILE_CCSID
from .records import EBCDIC_BLANK, RecordFormat

FILE_ATTRIBUTES = "file.json"
MEMBER_SUFFIX = ".MBR"
STAMP_SUFFIX = ".SEQ"
SOURCE_FILE = "*SRC"
DATA_FILE = "*DATA"
# A source record starts with its sequence number (6 digits) and date (6 digits); the rest is text.
SOURCE_PREFIX_LENGTH = 12
# SRCSEQ is zoned (6,2): counted here in hundredths, it stops at 9999.99.
LAST_SEQUENCE = 999999
# Members are read in pieces of this size; a piece of records is also what goes out at one time on
# a data connection, whose sender copies the rest of a piece after each send, so keep it small.
_READ_SIZE = 1 << 16
_NAME = re.compile(r"[A-Z$#@][A-Z0-9$#@_.]{0,9}")


def is_name(text):
    """Whether text is a valid object name in capitals (up to 10 characters)."""
    return _NAME.fullmatch(text) is not None


def now():
    return datetime.datetime.now().replace(microsecond=0)


def date_stamp(moment):
    """A SRCDAT value: the date as the number YYMMDD."""
    return int(moment.strftime("%y%m%d"))


def resequenced(dates):
    """(sequence, date) for records of these dates numbered from 1.00 by 1.00, as the host
    resequences a member; past 9999 records every one is 9999.99."""
    return [(min((index + 1) * 100, LAST_SEQUENCE), date) for index, date in enumerate(dates)]


def stamp_text(stamp):
    """The 12 digits of a (sequence, date) pair: SRCSEQ then SRCDAT, as DIGITS gives them."""
    sequence, date = stamp
    return f"{sequence:06d}{date:06d}"


class LibraryNotFound(Exception):
    def __init__(self, library):
        super().__init__(library)
        self.library = library


class FileNotFound(Exception):
    def __init__(self, library, file):
        super().__init__(library, file)
        self.library = library
        self.file = file


class MemberNotFound(Exception):
    def __init__(self, library, file, member):
        super().__init__(library, file, member)
        self.library = library
        self.file = file
        self.member = member


def _write_json(path, value):
    folder = os.path.dirname(path)
    with tempfile.NamedTemporaryFile("w", dir=folder, prefix="_", suffix=".tmp", delete=False) as out:
        # Unindented and in one piece, which Python's C encoder makes several times faster: the
        # attributes of a file of many members are rewritten at every change of a member.
        out.write(json.dumps(value, ensure_ascii=False))
    os.replace(out.name, path)


class Library:
    def __init__(self, name, path):
        self.name = name
        self.path = path

    def file(self, name):
        path = os.path.join(self.path, name)
        try:
            with open(os.path.join(path, FILE_ATTRIBUTES), encoding="utf-8") as attributes:
                return PhysicalFile(self, name, path, json.load(attributes))
        except (FileNotFoundError, NotADirectoryError):
            raise FileNotFound(self.name, name) from None

    def has_file(self, name):
        return os.path.isfile(os.path.join(self.path, name, FILE_ATTRIBUTES))

    def create_file(self, name, file_type, rcdlen, text="", ccsid=DEFAULT_FILE_CCSID, record_format=None):
        """A new file; with record_format (records.RecordFormat) an externally described one."""
        path = os.path.join(self.path, name)
        os.makedirs(path, exist_ok=True)
        attributes = {"type": file_type, "rcdlen": rcdlen, "text": text, "ccsid": ccsid, "members": {}}
        if record_format is not None:
            attributes["fields"] = record_format.to_json()
            attributes["rcdlen"] = record_format.record_length
        created = PhysicalFile(self, name, path, attributes)
        created.save()
        return created


class PhysicalFile:
    def __init__(self, library, name, path, attributes):
        self.library = library
        self.name = name
        self.path = path
        self.type = attributes.get("type", DATA_FILE)
        self.text = attributes.get("text", "")
        self.members = attributes.get("members", {})
        self.ccsid = int(attributes.get("ccsid", DEFAULT_FILE_CCSID))
        fields = attributes.get("fields")
        self.format = RecordFormat.from_json(fields) if fields else None
        self.rcdlen = self.format.record_length if self.format else int(attributes["rcdlen"])

    @property
    def is_source(self):
        return self.type == SOURCE_FILE

    @property
    def described(self):
        """Whether the file lists its fields, so that its members hold EBCDIC records."""
        return self.format is not None

    @property
    def code_page(self):
        return ccsids.file_code_page(self.ccsid)

    @property
    def data_length(self):
        """How many characters of a line a record keeps."""
        if self.is_source:
            return max(1, self.rcdlen - SOURCE_PREFIX_LENGTH)
        return self.rcdlen

    def save(self):
        attributes = {"type": self.type, "rcdlen": self.rcdlen, "text": self.text, "ccsid": self.ccsid,
                      "members": self.members}
        if self.format:
            attributes["fields"] = self.format.to_json()
        _write_json(os.path.join(self.path, FILE_ATTRIBUTES), attributes)

    def member_path(self, name):
        return os.path.join(self.path, name + MEMBER_SUFFIX)

    def member_names(self):
        """The members in name order, as the host lists them."""
        return sorted(
            entry[: -len(MEMBER_SUFFIX)]
            for entry in os.listdir(self.path)
            if entry.endswith(MEMBER_SUFFIX)
        )

    def member(self, name):
        if not os.path.isfile(self.member_path(name)):
            raise MemberNotFound(self.library.name, self.name, name)
        return Member(self, name)

    def first_member(self):
        names = self.member_names()
        if not names:
            raise MemberNotFound(self.library.name, self.name, "*FIRST")
        return Member(self, names[0])

    def add_member(self, name):
        """Creates an empty member without source type or description."""
        open(self.member_path(name), "wb").close()
        stamp = now().isoformat()
        self.members[name] = {"srctype": "", "text": "", "created": stamp, "changed": stamp, "updated": stamp}
        self.save()
        return Member(self, name)

    def delete(self):
        shutil.rmtree(self.path)

    def stored_records(self, records):
        """The member bytes of records: a described file's at the record length, EBCDIC blanks
        after them; the others' cut to the data length, trailing blanks dropped, LF after each."""
        if self.described:
            blank = bytes([EBCDIC_BLANK])
            return (record[: self.rcdlen].ljust(self.rcdlen, blank) for record in records)
        length = self.data_length
        return (record[:length].rstrip(b" ") + b"\n" for record in records)


class Member:
    def __init__(self, file, name):
        self.file = file
        self.name = name
        self.path = file.member_path(name)

    @property
    def _attributes(self):
        return self.file.members.get(self.name, {})

    @property
    def source_type(self):
        return self._attributes.get("srctype", "")

    @property
    def text(self):
        return self._attributes.get("text", "")

    @property
    def changed(self):
        stamp = self._attributes.get("changed")
        if stamp:
            return datetime.datetime.fromisoformat(stamp)
        return datetime.datetime.fromtimestamp(int(os.path.getmtime(self.path)))

    @property
    def updated(self):
        """The last change of the member's records (its last source update)."""
        stamp = self._attributes.get("updated")
        return datetime.datetime.fromisoformat(stamp) if stamp else self.changed

    @property
    def created(self):
        stamp = self._attributes.get("created")
        return datetime.datetime.fromisoformat(stamp) if stamp else self.changed

    def update(self, source_type=None, text=None):
        """Records a change of the member's attributes, and sets its source type or description
        when given. The records are as they were, so the last source update stays."""
        self._stamp(("changed",), now(), source_type, text)

    def records_changed(self, moment=None):
        """Records a change of the member's records at moment (now when None): as on the host,
        a change of the records moves both the last change and the last source update."""
        self._stamp(("changed", "updated"), moment or now())

    def _stamp(self, keys, moment, source_type=None, text=None):
        attributes = dict(self._attributes)
        if source_type is not None:
            attributes["srctype"] = source_type
        if text is not None:
            attributes["text"] = text
        attributes.setdefault("created", self.created.isoformat())
        attributes.setdefault("updated", self.updated.isoformat())
        for key in keys:
            attributes[key] = moment.isoformat()
        self.file.members[self.name] = attributes
        self.file.save()

    def record_batches(self):
        """The records, a list per piece of the member read, each cut to the file's data length;
        of a described file, the EBCDIC records of the record length."""
        if self.file.described:
            yield from self._fixed_record_batches()
            return
        length = self.file.data_length
        rest = b""
        with open(self.path, "rb") as data:
            while chunk := data.read(_READ_SIZE):
                lines = (rest + chunk).split(b"\n")
                rest = lines.pop()
                yield [line[:length].rstrip(b" ") for line in lines]
        if rest:
            yield [rest[:length].rstrip(b" ")]

    def _fixed_record_batches(self):
        length = self.file.rcdlen
        piece = max(length, _READ_SIZE - _READ_SIZE % length)
        with open(self.path, "rb") as data:
            while chunk := data.read(piece):
                yield [chunk[at : at + length].ljust(length, bytes([EBCDIC_BLANK])) for at in range(0, len(chunk), length)]

    def records(self):
        """Every record, one after the other."""
        for batch in self.record_batches():
            yield from batch

    def _stamp_path(self):
        return self.file.member_path(self.name)[: -len(MEMBER_SUFFIX)] + STAMP_SUFFIX

    def source_records(self):
        """The records of a source member as (sequence, date, text): the sequence numbers and dates
        that its .SEQ file keeps, and for a record it keeps none of (a member seeded without one)
        the number of its place from 1.00 by 1.00 and the date of the member's last change."""
        texts = [record for batch in self.record_batches() for record in batch]
        kept = []
        try:
            with open(self._stamp_path(), "rb") as stamps:
                kept = [line.rstrip(b"\n") for line in stamps]
        except FileNotFoundError:
            pass
        default_date = date_stamp(self.changed)
        records = []
        for index, text in enumerate(texts):
            line = kept[index] if index < len(kept) else b""
            if len(line) == SOURCE_PREFIX_LENGTH and line.isdigit():
                records.append((int(line[:6]), int(line[6:]), text))
            else:
                records.append((min((index + 1) * 100, LAST_SEQUENCE), default_date, text))
        return records

    def replace_source_records(self, records):
        """Replaces a source member's records by (sequence, date, text) triples, each text cut to
        the file's data length."""
        length = self.file.data_length
        with open(self.path, "wb") as data:
            data.writelines(text[:length].rstrip(b" ") + b"\n" for _, _, text in records)
        self.write_stamps([(sequence, date) for sequence, date, _ in records])
        self.records_changed()

    def write_stamps(self, stamps):
        with open(self._stamp_path(), "wb") as out:
            out.writelines(stamp_text(stamp).encode("ascii") + b"\n" for stamp in stamps)

    def record_count(self):
        if self.file.described:
            return -(-os.path.getsize(self.path) // self.file.rcdlen)
        count = 0
        last = b"\n"
        with open(self.path, "rb") as data:
            while chunk := data.read(_READ_SIZE):
                count += chunk.count(b"\n")
                last = chunk[-1:]
        return count if last == b"\n" else count + 1

    def replace_records(self, records):
        """Replaces the member's content by records (bytes), cut to the file's data length; a
        described file's records are blank-padded to the record length; the records of a source
        member are numbered from 1.00 by 1.00 and dated today."""
        count = 0

        def counted():
            nonlocal count
            for record in records:
                count += 1
                yield record

        with open(self.path, "wb") as data:
            data.writelines(self.file.stored_records(counted()))
        if self.file.is_source:
            self.write_stamps(resequenced([date_stamp(now())] * count))
        self.records_changed()

    def add_records_from(self, stored):
        """Adds the records that the open file stored holds, as the member keeps them."""
        self.add_records([])
        with open(self.path, "ab") as data:
            shutil.copyfileobj(stored, data)

    def add_records(self, records):
        with open(self.path, "ab+") as data:
            data.seek(0, os.SEEK_END)
            if not self.file.described and data.tell() > 0:
                data.seek(-1, os.SEEK_END)
                if data.read(1) != b"\n":
                    data.write(b"\n")
            data.writelines(self.file.stored_records(records))


class MemberUpload:
    """The receiving end of a STOR or APPE into LIB/FILE.MEMBER.

    ASCII data is split into lines (CR LF, a lone CR or a lone LF ends one), each line is converted
    from the transfer's characters to the file's (conversion: ccsid.Conversion; a character the
    file cannot hold becomes the substitution character) and becomes a record cut to the file's
    data length (truncated counts the lines that lost more than blanks); binary data is cut into
    records of that length, unconverted. Into a described file the converted lines become EBCDIC
    records (conversion: ccsid.EbcdicConversion) blank-padded to the record length, whatever its
    fields are, as the host writes them; binary records may then hold any byte. The
    records go to a temporary file; the member changes only when commit() is called, so a
    broken transfer leaves it as it was. A missing file is created at commit as a data physical
    file whose record length is that of the longest line received, as the host does.
    """

    def __init__(self, library, file_name, member_name, ascii, append, conversion=None):
        self.name = f"{library.name}/{file_name}.{member_name}"
        self.closed = False
        self.failure = None
        self._library = library
        self._file_name = file_name
        self._member_name = member_name
        self._ascii = ascii
        self._conversion = conversion
        self._append = append
        file = library.file(file_name) if library.has_file(file_name) else None
        self._length = file.data_length if file else None
        self._described = bool(file and file.described)
        self._blank = bytes([EBCDIC_BLANK]) if self._described else b" "
        self._longest = 0
        self.truncated = 0
        self._pending = b""
        self._after_cr = False
        self._records = 0
        self._temp = tempfile.NamedTemporaryFile(
            dir=library.path, prefix="_upload", suffix=".tmp", delete=False
        )

    def write(self, chunk):
        if self.failure:
            return
        if self._ascii:
            if self._after_cr and chunk.startswith(b"\n"):
                chunk = chunk[1:]
            self._after_cr = chunk.endswith(b"\r")
            lines = (self._pending + chunk.replace(b"\r\n", b"\n").replace(b"\r", b"\n")).split(b"\n")
            self._pending = lines.pop()
            self._write_records(lines)
        else:
            data = self._pending + chunk
            whole = len(data) - len(data) % self._length
            self._pending = data[whole:]
            self._write_records([data[at : at + self._length] for at in range(0, whole, self._length)])

    def _write_records(self, records):
        if not records:
            return
        if not self._ascii and not self._described:
            # A record holding a line feed cannot be kept in the store's one-record-a-line member.
            bad = next((index for index, record in enumerate(records) if b"\n" in record), None)
            if bad is not None:
                self.failure = f"Record {self._records + bad + 1} of member {self._member_name} contains a line feed."
                return
        if self._ascii and self._described:
            records = [self._conversion.incoming(record) for record in records]
        elif self._ascii and self._conversion:
            records = self._conversion.incoming(b"\n".join(records)).split(b"\n")
        if self._length is None:
            self._longest = max(self._longest, max(len(record) for record in records))
        else:
            # The host cuts a longer record to the file's length and counts it; trailing blanks
            # are padding, so a record that loses only blanks is not truncated.
            self.truncated += sum(len(record.rstrip(self._blank)) > self._length for record in records)
            records = [record[: self._length] for record in records]
        self._records += len(records)
        if self._described:
            self._temp.write(b"".join(record.ljust(self._length, self._blank) for record in records))
        else:
            self._temp.write(b"".join(record.rstrip(b" ") + b"\n" for record in records))

    def commit(self):
        """Stores the records received; returns the failure text instead when they cannot be stored."""
        if self._pending:
            self._write_records([self._pending])
            self._pending = b""
        if self.failure:
            return self.failure
        self._temp.close()
        if self._library.has_file(self._file_name):
            file = self._library.file(self._file_name)
        else:
            file = self._library.create_file(self._file_name, DATA_FILE, max(1, self._longest))
        try:
            member = file.member(self._member_name)
        except MemberNotFound:
            member = file.add_member(self._member_name)
        # FTP into a source member resequences it from 1.00 by 1.00, and the lines it brings are
        # dated today; the lines an APPE finds keep their dates.
        kept_dates = [date for _, date, _ in member.source_records()] if file.is_source and self._append else []
        if self._append:
            with open(member.path, "ab+") as target, open(self._temp.name, "rb") as received:
                target.seek(0, os.SEEK_END)
                if target.tell() > 0 and not self._described:
                    target.seek(-1, os.SEEK_END)
                    if target.read(1) != b"\n":
                        target.write(b"\n")
                shutil.copyfileobj(received, target)
            os.remove(self._temp.name)
        else:
            os.replace(self._temp.name, member.path)
        if file.is_source:
            member.write_stamps(resequenced(kept_dates + [date_stamp(now())] * self._records))
        member.records_changed()
        return None

    def close(self):
        if not self.closed:
            self.closed = True
            self._temp.close()
            if os.path.exists(self._temp.name):
                os.remove(self._temp.name)
