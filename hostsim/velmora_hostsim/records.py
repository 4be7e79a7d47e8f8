"""Externally described records: the fields of a physical file and the EBCDIC bytes of its records.

A described file lists its fields in file.json; its members keep the records as the host does, the
fields' bytes back to back in the record buffer:

    A  character      the characters in the file's EBCDIC CCSID, blank-padded (x'40')
    S  zoned decimal  one EBCDIC digit a byte (x'F0'-x'F9'); the last byte's zone is the sign, D negative
    P  packed decimal two digits a byte, the last nibble the sign (F positive, D negative)
    B  binary         a big-endian two's complement integer of 2, 4 or 8 bytes (up to 4, 9 or 18 digits)
    F  floating point IEEE single (length 4) or double (length 8)
    H  hexadecimal    bytes as they are
    L  date           YYYY-MM-DD in EBCDIC (DATFMT(*ISO)), 10 bytes
    T  time           HH.MM.SS in EBCDIC (TIMFMT(*ISO)), 8 bytes
    Z  timestamp      YYYY-MM-DD-HH.MM.SS.NNNNNN in EBCDIC, 26 bytes

Values are Python values: str for A, decimal.Decimal for S, P and B, float for F, bytes for H,
datetime.date, datetime.time and datetime.datetime for L, T and Z. decode() raises DataError for
bytes that are no value of the field (a packed field that a text transfer wrote, say), as the host
does when it reads such a record.
"""

import datetime
import decimal
import struct

from . import ccsid

EBCDIC_BLANK = 0x40

TYPE_NAMES = {
    "A": "CHAR", "S": "ZONED", "P": "PACKED", "B": "BINARY", "F": "FLOAT", "H": "HEX",
    "L": "DATE", "T": "TIME", "Z": "TIMESTAMP",
}
NUMERIC_TYPES = "SPB"
_FIXED_LENGTHS = {"L": 10, "T": 8, "Z": 26}


class DataError(Exception):
    """Bytes of a record that are no value of their field."""


class Field:
    """One field: name, DDS type, length (digits for S, P and B; bytes otherwise), decimals, text."""

    def __init__(self, name, type, length=0, decimals=0, text=""):
        if type not in TYPE_NAMES:
            raise ValueError(f"field {name}: type {type!r} not modelled")
        self.name = name
        self.type = type
        self.length = _FIXED_LENGTHS.get(type, length)
        self.decimals = decimals if type in NUMERIC_TYPES else 0
        self.text = text
        self.byte_length = self._byte_length()

    @classmethod
    def from_json(cls, entry):
        return cls(entry["name"], entry["type"], entry.get("length", 0), entry.get("decimals", 0), entry.get("text", ""))

    def to_json(self):
        return {"name": self.name, "type": self.type, "length": self.length, "decimals": self.decimals, "text": self.text}

    @property
    def digits(self):
        return self.length if self.type in NUMERIC_TYPES else 0

    def _byte_length(self):
        if self.type == "P":
            return self.length // 2 + 1
        if self.type == "B":
            return 2 if self.length <= 4 else 4 if self.length <= 9 else 8
        return self.length

    def _scaled(self, value):
        """The number as an integer of the field's decimals; DataError when it does not fit."""
        sign, digits, exponent = decimal.Decimal(value).as_tuple()
        shift = exponent + self.decimals
        number = int("".join(map(str, digits)) or "0")
        if shift >= 0:
            scaled = number * 10**shift
        else:
            scaled, rest = divmod(number, 10**-shift)
            if rest:
                raise DataError(f"{value} has more than {self.decimals} decimals")
        scaled = -scaled if sign else scaled
        if self.type == "B":
            limit = 1 << (8 * self.byte_length - 1)
            if not -limit <= scaled < limit:
                raise DataError(f"{value} outside the range of field {self.name}")
        elif abs(scaled) >= 10 ** self.length:
            raise DataError(f"{value} has more digits than field {self.name}")
        return scaled

    def encode(self, value, code_page):
        """The field's bytes for value, characters in code_page (a Python EBCDIC codec)."""
        if self.type == "A":
            data = _ebcdic(value, code_page)[: self.length]
            return data.ljust(self.length, bytes([EBCDIC_BLANK]))
        if self.type == "H":
            return bytes(value)[: self.length].ljust(self.length, b"\x00")
        if self.type == "S":
            scaled = self._scaled(value)
            digits = bytearray(0xF0 | int(d) for d in str(abs(scaled)).rjust(self.length, "0"))
            if scaled < 0:
                digits[-1] = 0xD0 | (digits[-1] & 0x0F)
            return bytes(digits)
        if self.type == "P":
            scaled = self._scaled(value)
            nibbles = str(abs(scaled)).rjust(2 * self.byte_length - 1, "0")
            nibbles += "D" if scaled < 0 else "F"
            return bytes.fromhex(nibbles)
        if self.type == "B":
            return self._scaled(value).to_bytes(self.byte_length, "big", signed=True)
        if self.type == "F":
            return struct.pack(">f" if self.length == 4 else ">d", float(value))
        if self.type == "L":
            return _ebcdic(value.isoformat(), code_page)
        if self.type == "T":
            return _ebcdic(value.strftime("%H.%M.%S"), code_page)
        return _ebcdic(value.strftime("%Y-%m-%d-%H.%M.%S.%f"), code_page)

    def decode(self, data, code_page):
        """The value of the field's bytes; DataError when they hold none."""
        if self.type == "A":
            return data.decode(code_page)
        if self.type == "H":
            return bytes(data)
        if self.type == "S":
            return self._unscaled(_zoned(data))
        if self.type == "P":
            return self._unscaled(_packed(data))
        if self.type == "B":
            return self._unscaled(int.from_bytes(data, "big", signed=True))
        if self.type == "F":
            return struct.unpack(">f" if self.length == 4 else ">d", data)[0]
        text = data.decode(code_page)
        try:
            if self.type == "L":
                return datetime.date.fromisoformat(text)
            if self.type == "T":
                return datetime.datetime.strptime(text, "%H.%M.%S").time()
            return datetime.datetime.strptime(text, "%Y-%m-%d-%H.%M.%S.%f")
        except ValueError:
            raise DataError(f"{text!r} is no {TYPE_NAMES[self.type].lower()}") from None

    def _unscaled(self, scaled):
        return decimal.Decimal(scaled).scaleb(-self.decimals)


def _ebcdic(text, code_page):
    """text in code_page; a character it lacks becomes the substitution character (x'3F')."""
    return text.encode(code_page, ccsid.SUBSTITUTING)


def _zoned(data):
    digits = []
    for index, byte in enumerate(data):
        zone, digit = byte >> 4, byte & 0x0F
        last = index == len(data) - 1
        if digit > 9 or not (zone == 0xF or (last and zone in (0xC, 0xD))):
            raise DataError("zoned decimal data not valid")
        digits.append(str(digit))
    value = int("".join(digits))
    return -value if data and data[-1] >> 4 == 0xD else value


def _packed(data):
    nibbles = data.hex().upper()
    digits, sign = nibbles[:-1], nibbles[-1:]
    if not digits.isdigit() or sign not in ("F", "C", "D"):
        raise DataError("packed decimal data not valid")
    value = int(digits)
    return -value if sign == "D" else value


class RecordFormat:
    """The fields of a described file, in record order."""

    def __init__(self, fields):
        self.fields = list(fields)
        self.record_length = sum(field.byte_length for field in self.fields)

    @classmethod
    def from_json(cls, entries):
        return cls(Field.from_json(entry) for entry in entries)

    def to_json(self):
        return [field.to_json() for field in self.fields]

    def encode(self, values, code_page):
        return b"".join(field.encode(value, code_page) for field, value in zip(self.fields, values))

    def decode(self, record, code_page):
        """The values of one record's bytes; DataError names the field whose bytes hold no value."""
        values = []
        at = 0
        for field in self.fields:
            data = record[at : at + field.byte_length]
            at += field.byte_length
            try:
                values.append(field.decode(data, code_page))
            except (DataError, UnicodeDecodeError, struct.error) as error:
                raise DataError(f"field {field.name}: {error}") from None
        return values

    def same_as(self, other):
        return [field.to_json() for field in self.fields] == [field.to_json() for field in other.fields]
