"""The delimited import file of CPYTOIMPF and CPYFRMIMPF: a record's values as one line of text and back.

As the host's notes on the delimited import file have it: a null field is two adjacent field
delimiters; RMVBLANK removes leading (*LEADING, the default), trailing (*TRAILING), both (*BOTH) or
no (*NONE) blanks of character values, before string delimiters count; a string delimiter inside a
string is preceded by the escape character of STRESCCHR (*STRDLM: the string delimiter itself,
which doubles it); the decimal point is a period or a comma. Delimiters cannot be blanks; a string
delimiter or escape character cannot be the field or record delimiter, the decimal point or a date
or time separator; a field delimiter cannot be the record delimiter. On import, a field of blanks
is one blank unless RMVBLANK(*NONE), blanks cannot be embedded in numbers, and a null for a field
that is not null-capable (none is, here) keeps the record from being copied.

What the notes leave open, the substitute decides: numbers are written without leading zeros,
with a '-' for negative ones and a zero before the decimal point ("0.50"); a value with more
digits or decimals than its field, or a character value longer than its field, is refused rather
than cut.
"""

import datetime
import decimal
import re

from . import cl
from .records import DataError

_DATE_FORMATS = {"*ISO": ("%Y-%m-%d", "-"), "*JIS": ("%Y-%m-%d", "-"), "*EUR": ("%d.%m.%Y", "."),
                 "*USA": ("%m/%d/%Y", "/")}
_TIME_FORMATS = {"*ISO": ("%H.%M.%S", "."), "*EUR": ("%H.%M.%S", "."), "*JIS": ("%H:%M:%S", ":")}
_TIMESTAMP = "%Y-%m-%d-%H.%M.%S.%f"


class Rejected(Exception):
    """A value that cannot go into its field: the text says which and why."""


def _character(raw, keyword, specials):
    """A delimiter parameter: one character in apostrophes, or one of its special values."""
    value = raw.strip()
    if len(value) == 3 and value[0] == value[2] == "'":
        return value[1]
    if len(value) == 4 and value == "''''":
        return "'"
    special = value.upper()
    if special in specials:
        return specials[special]
    if len(value) == 1 and value not in "() ":
        return value
    raise cl.syntax_error(f"CPD0084: Value '{value}' for parameter {keyword} not valid.")


class Delimiters:
    """The parameters of the delimited form, checked against each other as the host does."""

    def __init__(self, bound):
        cl.special(bound.get("DTAFMT", "*DLM"), "DTAFMT", ("*DLM",))
        self.string = _character(bound.get("STRDLM", "*DBLQUOTE"), "STRDLM", {"*DBLQUOTE": '"', "*NONE": None})
        self.escape = _character(bound.get("STRESCCHR", "*STRDLM"), "STRESCCHR",
                                 {"*STRDLM": self.string, "*NONE": None})
        self.field = _character(bound.get("FLDDLM", "','"), "FLDDLM", {})
        self.record = cl.special(bound.get("RCDDLM", "*EOR"), "RCDDLM", ("*EOR",))
        self.point = {"*PERIOD": ".", "*COMMA": ","}[
            cl.special(bound.get("DECPNT", "*PERIOD"), "DECPNT", ("*PERIOD", "*COMMA"))]
        self.blanks = cl.special(bound.get("RMVBLANK", "*LEADING"), "RMVBLANK", ("*NONE", "*LEADING", "*TRAILING", "*BOTH"))
        self.date_format, date_separator = _DATE_FORMATS[
            cl.special(bound.get("DATFMT", "*ISO"), "DATFMT", tuple(_DATE_FORMATS))]
        self.time_format, time_separator = _TIME_FORMATS[
            cl.special(bound.get("TIMFMT", "*ISO"), "TIMFMT", tuple(_TIME_FORMATS))]
        problem = self._problem(date_separator, time_separator)
        if problem:
            raise Rejected(problem)

    def _problem(self, date_separator, time_separator):
        if " " in (self.string, self.escape, self.field):
            return "A delimiter cannot be a blank."
        if self.string is not None:
            taken = {self.field: "field delimiter", self.point: "decimal point",
                     date_separator: "date separator", time_separator: "time separator"}
            for character, role in ((self.string, "string delimiter"), (self.escape, "string escape character")):
                if character in taken:
                    return f"The {role} {character} cannot be the {taken[character]}."
        return None

    def _without_blanks(self, text):
        return {"*NONE": text, "*LEADING": text.lstrip(" "), "*TRAILING": text.rstrip(" "),
                "*BOTH": text.strip(" ")}[self.blanks]

    # Export: values of a record to one line.

    def line(self, fields, values):
        return self.field.join(self._exported(field, value) for field, value in zip(fields, values))

    def _exported(self, field, value):
        if field.type == "A":
            text = self._without_blanks(value)
            if self.string is None:
                return text
            if self.escape is not None:
                text = text.replace(self.string, self.escape + self.string)
            return self.string + text + self.string
        if field.type == "H":
            return (self.string or "") + value.hex().upper() + (self.string or "")
        if field.type in "SPB":
            return self._number(value, field.decimals)
        if field.type == "F":
            return f"{value:.15E}".replace(".", self.point)
        if field.type == "L":
            return value.strftime(self.date_format)
        if field.type == "T":
            return value.strftime(self.time_format)
        return value.strftime(_TIMESTAMP)

    def _number(self, value, decimals):
        text = f"{abs(value):.{decimals}f}"
        if decimals:
            text = text.replace(".", self.point)
        return ("-" if value < 0 else "") + text

    # Import: one line to the values of a record.

    def values(self, fields, line):
        """The record's values for line; Rejected says which field cannot take its value."""
        texts = self._split(line)
        if len(texts) != len(fields):
            raise Rejected(f"{len(texts)} values for the {len(fields)} fields of the record")
        return [self._imported(field, text) for field, text in zip(fields, texts)]

    def _split(self, line):
        """The text of each field of line, without its string delimiters."""
        fields = []
        at = 0
        while True:
            if self.string is not None and line.startswith(self.string, at):
                text, at = self._string(line, at + 1)
                end = line.find(self.field, at)
                end = len(line) if end < 0 else end
                text += line[at:end]
                fields.append(text)
            else:
                end = line.find(self.field, at)
                end = len(line) if end < 0 else end
                fields.append(line[at:end])
            if end >= len(line):
                return fields
            at = end + len(self.field)

    def _string(self, line, at):
        """The text of a string that begins at line[at], and where it ends."""
        text = []
        while True:
            close = line.find(self.string, at)
            escape = line.find(self.escape, at) if self.escape not in (None, self.string) else -1
            if close < 0:
                text.append(line[at:])
                return "".join(text), len(line)
            if 0 <= escape < close and line.startswith(self.string, escape + 1):
                text.append(line[at:escape] + self.string)
                at = escape + 2
            elif self.escape == self.string and line.startswith(self.string, close + 1):
                text.append(line[at : close + 1])
                at = close + 2
            else:
                text.append(line[at:close])
                return "".join(text), close + 1

    def _imported(self, field, text):
        if text == "":
            raise Rejected(f"a null value for field {field.name}, which is not null-capable")
        if field.type == "A":
            value = self._without_blanks(text)
            if value == "":
                value = " "
            if len(value.rstrip(" ")) > field.length:
                raise Rejected(f"value \"{text}\" longer than field {field.name}")
            return value
        stripped = text.strip(" ")
        try:
            if field.type in "SPB":
                value = self._parse_number(stripped)
                field.encode(value, "cp500")
                return value
            if field.type == "F":
                return float(stripped.replace(self.point, "."))
            if field.type == "H":
                return bytes.fromhex(stripped)
            if field.type == "L":
                if self.date_format == "%Y-%m-%d" and len(stripped) == 10:
                    return datetime.date.fromisoformat(stripped)
                return datetime.datetime.strptime(stripped, self.date_format).date()
            if field.type == "T":
                return datetime.datetime.strptime(stripped, self.time_format).time()
            return datetime.datetime.strptime(stripped, _TIMESTAMP)
        except (ValueError, DataError, decimal.InvalidOperation):
            raise Rejected(f"value \"{text}\" for field {field.name} not valid") from None

    def _parse_number(self, text):
        point = re.escape(self.point)
        if not re.fullmatch(rf"[+-]?(\d+({point}\d*)?|{point}\d+)", text):
            raise ValueError(text)
        return decimal.Decimal(text.replace(self.point, "."))
