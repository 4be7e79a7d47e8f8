"""The printed member description report of DSPFD TYPE(*MBR), in the host's Italian or English.

A sample of the Italian report (value column 61, keyword after the colon):

 5770SS1 V7R5M0  220415                Visualizzazione descrizione file              VELMORA   14/03/24 10:15:20 Pagina    1
  File  . . . . . . . . . . . . . . . . . . . . : FILE       QRPGLESRC
    Libreria  . . . . . . . . . . . . . . . . . :            DEMOLIB
  ...
  Membro  . . . . . . . . . . . . . . . . . . . : MBR        ORD001
  Data creazione  . . . . . . . . . . . . . . . :            14/03/24
  Testo 'descrizione' . . . . . . . . . . . . . : TEXT       Order entry
  Tipo origine  . . . . . . . . . . . . . . . . :            RPGLE

Every page starts with the page header and the file and library lines; a page holds 60 lines.
"""

PAGE_LENGTH = 60
_COLON = 47  # index of the colon: column 48
_VALUE = 60  # index of the value: column 61

LABELS = {
    "it": {
        "title": "Visualizzazione descrizione file",
        "page": "Pagina",
        "date": "%d/%m/%y",
        "input": "Immissione comando DSPFD",
        "file": "File",
        "library": "Libreria",
        "type": "Tipo di informazioni",
        "output": "Emissione",
        "fileatr": "Attributi file",
        "system": "Sistema",
        "description": "Descrizione membro",
        "member": "Membro",
        "level": "Identificativo livello membro",
        "created": "Data creazione",
        "text": "Testo 'descrizione'",
        "expiration": "Data di scadenza del membro",
        "share": "Condivisione percorso dati aperti",
        "size": "Dimensione membro",
        "initial": "Numero iniziale di record",
        "increment": "Incremento numero di record",
        "increments": "Numero massimo di incrementi",
        "srctype": "Tipo origine",
        "changed": "Data ultima modifica",
        "records": "Numero totale di record",
        "deleted": "Numero di record cancellati",
        "none": "Il file non contiene membri.",
    },
    "en": {
        "title": "Display File Description",
        "page": "Page",
        "date": "%m/%d/%y",
        "input": "DSPFD Command Input",
        "file": "File",
        "library": "Library",
        "type": "Type of information",
        "output": "Output",
        "fileatr": "File attributes",
        "system": "System",
        "description": "Member Description",
        "member": "Member",
        "level": "Member level identifier",
        "created": "Creation date",
        "text": "Text 'description'",
        "expiration": "Expiration date for member",
        "share": "Share open data path",
        "size": "Member size",
        "initial": "Initial number of records",
        "increment": "Increment number of records",
        "increments": "Maximum number of increments",
        "srctype": "Source type",
        "changed": "Last change date",
        "records": "Total number of records",
        "deleted": "Number of deleted records",
        "none": "The file has no members.",
    },
}


def labelled(indent, label, keyword="", value=""):
    """A labelled line: the label, dot leaders, ": ", the keyword and the value at column 61."""
    line = " " * indent + label + " "
    while len(line) < _COLON - 1:
        line += "." if len(line) % 2 else " "
    return (line + " : " + keyword.ljust(_VALUE - _COLON - 2) + value).rstrip()


def member_report(file, language, system_name, printed_at):
    """The report's lines for every member of a physical file (a store.PhysicalFile)."""
    words = LABELS[language]

    def date(moment):
        return moment.strftime(words["date"])

    def page_start(number):
        header = " 5770SS1 V7R5M0  220415".ljust(38) + words["title"]
        header = header.ljust(88) + system_name
        header = header.ljust(98) + date(printed_at) + " " + printed_at.strftime("%H:%M:%S")
        header = header.ljust(117) + words["page"] + f"{number:>5}"
        return [
            header,
            labelled(2, words["file"], "FILE", file.name),
            labelled(4, words["library"], "", file.library.name),
            "",
        ]

    body = [
        " " + words["input"],
        labelled(2, words["type"], "TYPE", "*MBR"),
        labelled(2, words["output"], "OUTPUT", "*PRINT"),
        labelled(2, words["fileatr"], "FILEATR", "*ALL"),
        labelled(2, words["system"], "SYSTEM", "*LCL"),
    ]
    names = file.member_names()
    if not names:
        body += ["", "  " + words["none"]]
    for name in names:
        member = file.member(name)
        body += [
            "",
            " " + words["description"],
            labelled(2, words["member"], "MBR", name),
            labelled(4, words["level"], "", "1" + member.created.strftime("%y%m%d%H%M%S")),
            labelled(2, words["created"], "", date(member.created)),
            labelled(2, words["text"], "TEXT", member.text),
            labelled(2, words["expiration"], "EXPDATE", "*NONE"),
            labelled(2, words["share"], "SHARE", "*NO"),
            labelled(2, words["size"], "SIZE"),
            labelled(4, words["initial"], "", "10000"),
            labelled(4, words["increment"], "", "1000"),
            labelled(4, words["increments"], "", "3"),
        ]
        if file.is_source:
            body.append(labelled(2, words["srctype"], "", member.source_type))
        body += [
            labelled(2, words["changed"], "", date(member.changed)),
            labelled(2, words["records"], "", str(member.record_count())),
            labelled(2, words["deleted"], "", "0"),
        ]

    per_page = PAGE_LENGTH - len(page_start(1))
    lines = []
    for page, first in enumerate(range(0, len(body), per_page), start=1):
        lines += page_start(page) + body[first : first + per_page]
    return lines
