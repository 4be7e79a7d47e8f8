"""Character sets: the CCSID of a physical file, which decides the characters its members can hold,
and the CCSID of a session's text transfers, which decides the bytes they travel as.

The host keeps records in an EBCDIC CCSID and converts them to and from the CCSID of the transfer:
the FTP server's ASCII CCSID under TYPE A (819, ISO 8859-1, in its default configuration), any
installed CCSID under TYPE C n. A character that the target cannot hold becomes the substitution
character, in either direction: U+001A, which is 0x1A in the ASCII CCSIDs and 0x3F in the EBCDIC
ones.

The store keeps a member's records as 8-bit text in a table of its file's repertoire: Latin-1,
except that a character of the CCSID that Latin-1 lacks takes the place of a Latin-1 character that
the CCSID lacks (the euro sign of 1140 to 1148 stands where Latin-1 has the currency sign, 0xA4).
So the members of a file of the default CCSID 280 are Latin-1 bytes, as a test seeds them.

Python has no code page of its own for most of the host's EBCDIC CCSIDs: one with the same
repertoire stands in, since what matters here is which characters a conversion keeps.
"""

import codecs

SUBSTITUTE = "\x1a"
DEFAULT_FILE_CCSID = 280
# The FTP server's ASCII CCSID: what TYPE A converts through.
ASCII_CCSID = 819

_FILE_CODE_PAGES = {
    37: "cp037",
    273: "cp273",
    280: "cp500",
    500: "cp500",
    1140: "cp1140",
    1141: "cp1140",
    1144: "cp1140",
    1148: "cp1140",
}

TRANSFER_CODE_PAGES = {
    37: "cp037",
    367: "ascii",
    500: "cp500",
    819: "latin-1",
    850: "cp850",
    923: "iso8859_15",
    1140: "cp1140",
    1208: "utf-8",
    1252: "cp1252",
}

# The error handler that puts the substitution character in place of what a code page lacks.
SUBSTITUTING = "velmora-hostsim-substitute"
_ERRORS = SUBSTITUTING


def _substitute(error):
    return SUBSTITUTE, error.end


codecs.register_error(_ERRORS, _substitute)


def file_code_page(ccsid):
    """The Python code page that stands in for a file's EBCDIC CCSID."""
    return _FILE_CODE_PAGES[ccsid]


def file_ccsid_known(ccsid):
    return ccsid in _FILE_CODE_PAGES


def transfer_ccsid_known(ccsid):
    return ccsid in TRANSFER_CODE_PAGES


def _store_table(code_page):
    """The 256 characters of the store's bytes for a file whose CCSID code_page stands in for."""
    repertoire = set(bytes(range(256)).decode(code_page))
    table = [chr(byte) for byte in range(256)]
    lacking = [byte for byte, char in enumerate(table) if char not in repertoire]
    extra = sorted(repertoire - set(table))
    for byte, char in zip(lacking, extra):
        table[byte] = char
    return "".join(table)


_LATIN1 = "".join(chr(byte) for byte in range(256))


class Conversion:
    """Records of a file of file_ccsid to and from the bytes of a transfer in transfer_ccsid."""

    def __init__(self, file_ccsid, transfer_ccsid):
        if not file_ccsid_known(file_ccsid):
            raise ValueError(f"no code page stands in for file CCSID {file_ccsid}")
        self._decoding = _store_table(_FILE_CODE_PAGES[file_ccsid])
        self._encoding = codecs.charmap_build(self._decoding)
        self._transfer = TRANSFER_CODE_PAGES[transfer_ccsid]
        # Latin-1 records under TYPE A go as they are stored, at no cost.
        self.unchanged = self._decoding == _LATIN1 and self._transfer == "latin-1"

    def outgoing(self, records):
        """The bytes that stored records (bytes) travel as."""
        if self.unchanged:
            return records
        text, _ = codecs.charmap_decode(records, "strict", self._decoding)
        return text.encode(self._transfer, _ERRORS)

    def incoming(self, data):
        """The stored bytes of the characters that data holds; data never splits a character."""
        if self.unchanged:
            return data
        text = data.decode(self._transfer, _ERRORS)
        stored, _ = codecs.charmap_encode(text, _ERRORS, self._encoding)
        return stored


class EbcdicConversion:
    """The EBCDIC bytes of a described file's records to and from the bytes of a text transfer.

    The host converts a whole record as characters of the file's CCSID, whatever its fields hold:
    a packed or binary field's bytes become whatever characters they stand for, x'25' a line feed
    and x'0D' a carriage return among them.
    """

    def __init__(self, file_ccsid, transfer_ccsid):
        self._code_page = file_code_page(file_ccsid)
        self._transfer = TRANSFER_CODE_PAGES[transfer_ccsid]

    def outgoing(self, record):
        return record.decode(self._code_page).encode(self._transfer, _ERRORS)

    def incoming(self, data):
        return data.decode(self._transfer, _ERRORS).encode(self._code_page, _ERRORS)


class StoredCharacters:
    """The characters of a file's records as the store keeps them (8-bit text, see above)."""

    def __init__(self, file_ccsid):
        self._decoding = _store_table(_FILE_CODE_PAGES[file_ccsid])
        self._encoding = codecs.charmap_build(self._decoding)

    def text(self, stored):
        return codecs.charmap_decode(stored, "strict", self._decoding)[0]

    def stored(self, text):
        return codecs.charmap_encode(text, _ERRORS, self._encoding)[0]
def between_files(records, from_ccsid, to_ccsid):
    """Stored records of a file of from_ccsid as the stored bytes of a file of to_ccsid: what a
    copy between the two files (CPYF, SQL) makes of them, a character the target cannot hold
    becoming the substitution character."""
    if from_ccsid == to_ccsid:
        return records
    source = _store_table(_FILE_CODE_PAGES[from_ccsid])
    target = codecs.charmap_build(_store_table(_FILE_CODE_PAGES[to_ccsid]))
    text, _ = codecs.charmap_decode(records, "strict", source)
    stored, _ = codecs.charmap_encode(text, _ERRORS, target)
    return stored
